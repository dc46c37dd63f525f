#pragma once
// The engine's user-visible texts, as it hands them to TranslateText: lupdate cannot see them in
// the engine (which knows nothing of Qt), so they are listed here for it. A new engine text that
// the window shows belongs in this list.

#include <span>

namespace vantor {

std::span<const char* const> EngineTexts();

}  // namespace vantor
