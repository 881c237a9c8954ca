#pragma once

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace plat {

// Text between the program (std::wstring, UTF-32) and Qt (UTF-16).
inline QString ToQString(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::wstring FromQString(const QString& text) {
    return text.toStdWString();
}

// The text a control shows, as the system reads a window's text: an edit's contents, a combo
// box's edit text (or its selected entry when it has no edit), a label's or a button's caption,
// a spin box's text, a window's title for a top-level widget. Empty for null or anything else.
std::wstring WidgetText(const QWidget* widget);

// Sets that text. A drop-down list combo box has no edit: the entry equal to the text (case
// ignored) is selected instead, and false is returned when there is none. False for null or a
// widget without text.
bool SetWidgetText(QWidget* widget, std::wstring_view text);

// A caption with the mnemonic marks of the system's resources removed: "&&" becomes "&", a
// single "&" goes. Labels show text as it is, so their captions are cleaned this way.
QString StripMnemonic(std::wstring_view text);

} // namespace plat
