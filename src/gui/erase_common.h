#pragma once
// What the window's erase controllers (folder, single file, list of items, free space) say
// alike: the colours of a result line, paths and engine texts as the window shows them, and
// why an item was not erased.

#include <QString>

#include <string>

#include "engine/shredder.h"
#include "gui/erase_plan.h"

namespace vantor {

inline const QString kErasedStyle = QStringLiteral("color: #008000;");
inline const QString kNotErasedStyle = QStringLiteral("color: #c00000;");
// Erased, but the storage may keep the data: never the green of a plain success.
inline const QString kMayRemainStyle = QStringLiteral("color: #b35900;");

std::string FileSystemPath(const QString& path);
QString PathText(const std::string& path);
QString LocalText(const std::string& text);

// Why an item was not erased, in the words of its report.
QString ReasonOf(const TShredReport& report);
// Why the plan would refuse an item.
QString ReasonOf(const TPlannedItem& planned);
// What the question before an erase adds about the entries the erase would refuse.
QString RefusalsText(const ErasePlan& plan);
// "1 item", "%n items".
QString ItemsText(qsizetype items);
// The method and its passes, as the questions before an erase name them.
QString MethodText(const TShredder& shredder);

}  // namespace vantor
