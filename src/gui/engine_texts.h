#pragma once
// The engine's user-visible texts, as it hands them to TranslateText or puts them into reports and
// notices: lupdate cannot see them in the engine (which knows nothing of Qt), so they are listed
// here for it. A new engine text that the window shows belongs in this list.

#include <QString>

#include <span>
#include <string>

namespace vantor {

std::span<const char* const> EngineTexts();

// An engine text in the reader's language. Texts put together from parts (a reason with a path,
// several reasons joined by "; " or ", ", a refusal naming the mounts) are taken apart along the
// patterns of the list, each part translated, the values (paths, sizes, devices) kept as they are.
// A text the list does not know stays as the engine wrote it.
QString EngineText(const std::string& text);

}  // namespace vantor
