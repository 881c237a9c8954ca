#include "platform/gui/dialog/SoftKeyBar.h"

#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <map>
#include <mutex>

namespace plat {

namespace {

struct BarRegistry {
    std::mutex mutex;
    std::map<int, SoftKeyBarDef> bars;
};

BarRegistry& Bars() {
    static BarRegistry registry;
    return registry;
}

} // namespace

void RegisterSoftKeyBar(SoftKeyBarDef bar) {
    BarRegistry& r = Bars();
    std::lock_guard lock(r.mutex);
    const int id = bar.id;
    r.bars[id] = std::move(bar);
}

std::optional<SoftKeyBarDef> FindSoftKeyBar(int id) {
    BarRegistry& r = Bars();
    std::lock_guard lock(r.mutex);
    const auto it = r.bars.find(id);
    if (it == r.bars.end()) {
        return std::nullopt;
    }
    return it->second;
}

int SoftKeyBar::PreferredHeight() {
    return (26 * Screen::Get().dpiY + 48) / 96;
}

SoftKeyBar::SoftKeyBar(const SoftKeyBarDef& bar, QWidget* parent, Handler handler)
    : QWidget(parent), m_id(bar.id) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (std::size_t i = 0; i < bar.keys.size(); ++i) {
        const SoftKey& key = bar.keys[i];
        auto* button =
            new QPushButton(ToQString(LookupText(key.stringId, key.text)).trimmed(), this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        row->addWidget(button, 1);
        m_buttons.push_back(button);
        m_commands.push_back(key.command);
        const int index = static_cast<int>(i);
        const int command = key.command;
        QObject::connect(button, &QPushButton::clicked, this, [handler, index, command] {
            if (handler) {
                handler(index, command);
            }
        });
    }
}

QPushButton* SoftKeyBar::KeyAt(int index) const {
    return index >= 0 && index < KeyCount() ? m_buttons[static_cast<std::size_t>(index)] : nullptr;
}

QPushButton* SoftKeyBar::KeyFor(int command) const {
    for (std::size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i] == command) {
            return m_buttons[i];
        }
    }
    return nullptr;
}

} // namespace plat
