#include "platform/gui/dialog/DialogBuilder.h"

#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/ControlText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

namespace plat {

namespace {

Qt::Alignment Horizontal(std::uint32_t flags) {
    if ((flags & kCtlRight) != 0) {
        return Qt::AlignRight;
    }
    if ((flags & kCtlCenter) != 0) {
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

QStyle::StandardPixmap IconOf(std::uint32_t flags) {
    if ((flags & kCtlIconStop) != 0) {
        return QStyle::SP_MessageBoxCritical;
    }
    if ((flags & kCtlIconInfo) != 0) {
        return QStyle::SP_MessageBoxInformation;
    }
    if ((flags & kCtlIconWarning) != 0) {
        return QStyle::SP_MessageBoxWarning;
    }
    return QStyle::SP_MessageBoxQuestion;
}

} // namespace

QWidget* DialogBuilder::MakeControl(const DlgControl& row, QWidget* parent) {
    const std::wstring caption = LookupText(row.stringId, row.text);
    const QString text = ToQString(caption);
    QWidget* w = nullptr;
    switch (row.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(StripMnemonic(caption), parent);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Horizontal(row.flags) | Qt::AlignTop);
        w = label;
        break;
    }
    case ControlKind::Edit:
        if ((row.flags & kCtlMultiLine) != 0) {
            auto* edit = new QPlainTextEdit(text, parent);
            edit->setReadOnly((row.flags & kCtlReadOnly) != 0);
            edit->setTabChangesFocus(true);
            w = edit;
        } else {
            auto* edit = new QLineEdit(text, parent);
            edit->setReadOnly((row.flags & kCtlReadOnly) != 0);
            edit->setAlignment(Horizontal(row.flags) | Qt::AlignVCenter);
            if ((row.flags & kCtlPassword) != 0) {
                edit->setEchoMode(QLineEdit::Password);
            }
            if ((row.flags & kCtlNumber) != 0) {
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edit));
            }
            w = edit;
        }
        break;
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        button->setDefault((row.flags & kCtlDefault) != 0);
        w = button;
        break;
    }
    case ControlKind::Check: {
        auto* check = new QCheckBox(text, parent);
        check->setTristate((row.flags & kCtl3State) != 0);
        w = check;
        break;
    }
    case ControlKind::Radio: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false); // the builder's button groups make them exclusive
        w = radio;
        break;
    }
    case ControlKind::ComboDropDown:
    case ControlKind::ComboDropList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(row.kind == ControlKind::ComboDropDown);
        combo->setInsertPolicy(QComboBox::NoInsert);
        ComboBox(combo).SetSorted((row.flags & kCtlSorted) != 0);
        if (combo->isEditable() && !text.isEmpty()) {
            combo->setEditText(text);
        }
        w = combo;
        break;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled((row.flags & kCtlSorted) != 0);
        w = list;
        break;
    }
    case ControlKind::Spin: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(0, 100);
        w = spin;
        break;
    }
    case ControlKind::Group:
        w = new QGroupBox(StripMnemonic(caption), parent);
        break;
    case ControlKind::ListView: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(QFrame::StyledPanel);
        w = frame;
        break;
    }
    case ControlKind::TrackBar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 10);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        slider->setPageStep(1);
        w = slider;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignCenter);
        const QIcon icon = QApplication::style()->standardIcon(IconOf(row.flags));
        label->setProperty("zelIcon", QVariant::fromValue(icon));
        w = label;
        break;
    }
    }
    if (w == nullptr) {
        return nullptr;
    }
    if ((row.flags & kCtlDisabled) != 0) {
        w->setEnabled(false);
    }
    return w;
}

void DialogBuilder::Build(const DialogTemplate& tmpl, QWidget* client,
                          std::vector<BuiltControl>& out, const ControlMaker& maker) {
    QButtonGroup* radios = nullptr;
    ControlKind previous = ControlKind::Static;
    bool first = true;
    const int rowHeight = DialogUnitsToPixelsY(kGridRow - kGridGap);
    for (std::size_t index = 0; index < tmpl.controls.size(); ++index) {
        // The row as the active language words it: makers and MakeControl read its text
        // while they build, so the local copy lives long enough.
        const std::wstring caption = LookupControlText(tmpl, index);
        DlgControl row = tmpl.controls[index];
        if (row.text != nullptr || row.stringId != 0 || !caption.empty()) {
            row.stringId = 0;
            row.text = caption.c_str();
        }
        QWidget* w = maker ? maker(row, client) : nullptr;
        if (w != nullptr) {
            w->setEnabled((row.flags & kCtlDisabled) == 0);
        } else {
            w = MakeControl(row, client);
        }
        if (w == nullptr) {
            continue;
        }
        ScreenRect r = DialogUnitsToPixels(CellToDialogUnits(tmpl, row.pos));
        if (row.kind == ControlKind::ComboDropDown || row.kind == ControlKind::ComboDropList) {
            r.bottom =
                r.top + std::min(r.Height(), std::max(rowHeight, w->minimumSizeHint().height()));
        }
        w->setGeometry(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
        if (row.kind == ControlKind::Icon) {
            auto* label = static_cast<QLabel*>(w);
            const int side = std::max(1, std::min(r.Width(), r.Height()));
            label->setPixmap(label->property("zelIcon").value<QIcon>().pixmap(side, side));
        }
        if (row.kind == ControlKind::Radio) {
            if (radios == nullptr || first || previous != ControlKind::Radio ||
                (row.flags & kCtlGroup) != 0) {
                radios = new QButtonGroup(client);
                radios->setExclusive(true);
            }
            radios->addButton(static_cast<QRadioButton*>(w));
        }
        if (row.kind == ControlKind::Group) {
            w->lower();
        }
        w->setVisible((row.flags & kCtlHidden) == 0);
        out.push_back(BuiltControl{w, row.kind, row.id, row.flags});
        previous = row.kind;
        first = false;
    }
}

} // namespace plat
