/*
 * Runs shared libraries as stacked strips of one window. Reload takes the enabled registry
 * entries, loads each library and hands its InitTodayItem the host table filled in the
 * constructor. From then on the window sends messages to an item's wndProc, and the item draws by
 * calling back through that table. The drawing callbacks depend on m_painter and m_origin, which
 * paintEvent sets around an item's paint messages. A changed item list or window size leads back
 * to Reload.
 */
#include "shell/home/gui/HomeHost.h"

#include "platform/os/Registry.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The largest strip an item may claim, so that a confused item cannot push the others away.
constexpr int kMaxItemHeight = 400;
// Text sizes outside this range are refused rather than handed to the font engine.
constexpr int32_t kMaxFontHeight = 400;
// Images beyond this side are not drawn: the pixels come from a library we only trust so far.
constexpr int32_t kMaxImageSide = 4096;

// The low byte is red, then come green and blue: 0x0000FF is pure red. The top byte is ignored, so
// the colour is opaque.
QColor FromColorRef(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The right and bottom edges lie just outside the rectangle, while QRect's two-point constructor
// counts both corners in. Hence the minus one: left 0 and right 480 give a width of 480.
QRect ToQRect(const ZelTodayRect& r) {
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

QFont MakeFont(const char* face, int32_t fontHeight, int32_t weight) {
    QFont font(face != nullptr && *face != '\0' ? QString::fromUtf8(face) : QStringLiteral("Sans"));
    // The sign is dropped and the size clamped: -20 and 20 both give 20 pixels, 0 gives 1 and 1000
    // gives 400.
    font.setPixelSize(std::clamp(fontHeight < 0 ? -fontHeight : fontHeight, 1, kMaxFontHeight));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return font;
}

QString TextOf(const char* text, int32_t length) {
    // QString::fromUtf8 takes a negative length as "up to the terminating zero", so that case has
    // to stop here.
    if (text == nullptr || length <= 0) {
        return {};
    }
    return QString::fromUtf8(text, length);
}

CHomeHost* HostOf(void* context) {
    return static_cast<CHomeHost*>(context);
}

} // namespace

CHomeHost::CHomeHost(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget before a paint, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_host.structSize = sizeof(ZelTodayHost);
    m_host.context = this;
    m_host.getColour = &CHomeHost::GetColour;
    m_host.drawWatermark = &CHomeHost::DrawWatermark;
    m_host.fillRect = &CHomeHost::FillRect;
    m_host.drawImage = &CHomeHost::DrawImage;
    m_host.measureText = &CHomeHost::MeasureText;
    m_host.drawText = &CHomeHost::DrawText;

    // The store replaces its file by a rename, so the folder is watched, not the file.
    const std::filesystem::path folder =
        plat::Registry::RootFile(plat::RegRoot::CurrentUser).parent_path();
    // QFileSystemWatcher cannot add a path that does not exist, so the folder is made first.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    m_watcher.addPath(QString::fromStdString(folder.string()));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CHomeHost::OnRegistryFolderChanged);
}

CHomeHost::~CHomeHost() {
    UnloadAll();
}

void CHomeHost::UnloadAll() {
    // The handle and wndProc come from the module each Item owns, so the message must go out
    // before the list is cleared.
    for (auto& item : m_items) {
        item->desc.wndProc(item->handle, ZEL_TODAY_WM_DESTROY, 0, 0);
    }
    m_items.clear();
    m_loaded.clear();
}

void CHomeHost::Reload() {
    UnloadAll();
    m_errors.clear();
    m_loadedSize = size();
    m_host.screenWidth = width();
    m_host.screenHeight = height();
    m_host.pixelsPerInch = logicalDpiY();
    // Entries that fail to load below stay in this list too. A broken library is therefore not
    // tried again at every write in the folder, only when the list or window size changes or
    // Reload is called.
    m_loaded = shell::EnabledTodayItems(plat::Registry::Root(plat::RegRoot::CurrentUser));

    static constexpr std::array<const char*, 1> kExports = {"InitTodayItem"};
    for (const shell::TodayItemEntry& entry : m_loaded) {
        auto item = std::make_unique<Item>();
        item->name = entry.name;
        const std::filesystem::path& library = entry.library;
        if (!item->module.Load(library.parent_path(), library.filename(), kExports)) {
            m_errors.push_back(library.string() + ": " + item->module.ErrorText());
            continue;
        }
        auto init = item->module.Function<ZelInitTodayItemFn>("InitTodayItem");
        item->desc.structSize = sizeof(ZelTodayItemDesc);
        item->handle = init != nullptr ? init(&item->desc, &m_host) : nullptr;
        // Only items with both a handle and a wndProc are kept; the message calls elsewhere rely
        // on that and check neither.
        if (item->handle == nullptr || item->desc.wndProc == nullptr) {
            m_errors.push_back(library.string() + ": the item did not start");
            continue;
        }
        m_items.push_back(std::move(item));
    }
    QueryHeights();
    update();
}

// A zero answer keeps the item's last height; any other takes desc.height, clamped. The tops are
// recomputed either way: reported heights of 30, 500 and 50 become 30, 400 and 50, with tops at 0,
// 30 and 430.
void CHomeHost::QueryHeights() {
    int top = 0;
    for (auto& item : m_items) {
        if (item->desc.wndProc(item->handle, ZEL_TODAY_WM_QUERYREFRESHCACHE, 0,
                               reinterpret_cast<intptr_t>(&item->desc)) != 0) {
            item->height = std::clamp(static_cast<int>(item->desc.height), 0, kMaxItemHeight);
        }
        item->top = top;
        top += item->height;
    }
}

std::wstring CHomeHost::ItemName(int index) const {
    if (index < 0 || index >= ItemCount()) {
        return {};
    }
    return m_items[static_cast<std::size_t>(index)]->name;
}

QRect CHomeHost::ItemRect(int index) const {
    if (index < 0 || index >= ItemCount()) {
        return {};
    }
    const Item& item = *m_items[static_cast<std::size_t>(index)];
    return QRect(0, item.top, width(), item.height);
}

void CHomeHost::OnRegistryFolderChanged() {
    // Many writes may land at once; look once the burst has passed through the event loop.
    QTimer::singleShot(0, this, [this] {
        // Any change in the folder ends up here. The comparison spares running items a restart
        // unless the enabled ones differ.
        if (shell::EnabledTodayItems(plat::Registry::Root(plat::RegRoot::CurrentUser)) !=
            m_loaded) {
            Reload();
        }
    });
}

void CHomeHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (size() != m_loadedSize) {
        // The items scale themselves to the screen they were started on.
        Reload();
    }
}

void CHomeHost::PaintBackground(QPainter& painter, const QRect& rect) const {
    // The gradient spans the whole window whatever rect is asked for, so parts painted separately
    // join without a seam.
    QLinearGradient gradient(0, 0, 0, std::max(1, height()));
    gradient.setColorAt(0.0, QColor(0xE8, 0xF0, 0xFA));
    gradient.setColorAt(1.0, QColor(0xB8, 0xCC, 0xE8));
    painter.fillRect(rect, gradient);
}

void CHomeHost::paintEvent(QPaintEvent* /*event*/) {
    QueryHeights();
    QPainter painter(this);
    PaintBackground(painter, rect());
    for (auto& item : m_items) {
        if (item->height <= 0) {
            continue;
        }
        // The item sees its strip as starting at 0,0; the callbacks add m_origin to reach window
        // coordinates. The clip keeps it off its neighbours, and restore also undoes the font and
        // pen that DrawText sets.
        const ZelTodayRect client{0, 0, width(), item->height};
        painter.save();
        painter.setClipRect(QRect(0, item->top, width(), item->height));
        m_painter = &painter;
        m_origin = QPoint(0, item->top);
        item->desc.wndProc(item->handle, ZEL_TODAY_WM_ERASEBKGND, 0,
                           reinterpret_cast<intptr_t>(&client));
        item->desc.wndProc(item->handle, ZEL_TODAY_WM_PAINT, 0,
                           reinterpret_cast<intptr_t>(&client));
        m_painter = nullptr;
        painter.restore();
    }
}

void CHomeHost::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    for (auto& item : m_items) {
        // The strip is half-open, so a shared edge belongs to the lower item. With top 30 and
        // height 40, a tap at y 45 reaches the item as 15, and one at y 70 falls to the next.
        if (at.y() >= item->top && at.y() < item->top + item->height) {
            item->desc.wndProc(item->handle, ZEL_TODAY_WM_LBUTTONUP, 0,
                               ZEL_TODAY_MAKE_POINT(at.x(), at.y() - item->top));
            break;
        }
    }
    event->accept();
}

uint32_t CHomeHost::GetColour(void* /*context*/, uint32_t colourId) {
    // The text colour is the only one the home screen answers; anything else gets black too.
    (void)colourId;
    return 0x000000;
}

int32_t CHomeHost::DrawWatermark(void* context, const ZelTodayRect* rect) {
    CHomeHost* host = HostOf(context);
    if (host == nullptr || host->m_painter == nullptr || rect == nullptr) {
        return 0;
    }
    QPainter& painter = *host->m_painter;
    // The picture is the screen's own gradient, so an item looks through to it.
    const QRect onScreen = ToQRect(*rect).translated(host->m_origin);
    host->PaintBackground(painter, onScreen);
    return 1;
}

void CHomeHost::FillRect(void* context, const ZelTodayRect* rect, uint32_t colour) {
    CHomeHost* host = HostOf(context);
    if (host == nullptr || host->m_painter == nullptr || rect == nullptr) {
        return;
    }
    host->m_painter->fillRect(ToQRect(*rect).translated(host->m_origin), FromColorRef(colour));
}

void CHomeHost::DrawImage(void* context, int32_t x, int32_t y, const uint32_t* argb, int32_t width,
                          int32_t height) {
    CHomeHost* host = HostOf(context);
    if (host == nullptr || host->m_painter == nullptr || argb == nullptr || width <= 0 ||
        height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return;
    }
    // QImage wraps the caller's pixels without copying them, so argb must hold width times height
    // pixels until the drawing is done. Rows have no padding: 100 pixels take 400 bytes.
    const QImage image(reinterpret_cast<const uchar*>(argb), width, height,
                       static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32);
    host->m_painter->drawImage(host->m_origin + QPoint(x, y), image);
}

void CHomeHost::MeasureText(void* /*context*/, const char* text, int32_t length, const char* face,
                            int32_t fontHeight, int32_t weight, int32_t* width, int32_t* height) {
    // No painter is needed, so measuring also works outside a paint. MakeFont and TextOf are
    // shared with DrawText, which keeps measured and drawn text in step.
    const QFontMetrics metrics(MakeFont(face, fontHeight, weight));
    if (width != nullptr) {
        *width = metrics.horizontalAdvance(TextOf(text, length));
    }
    if (height != nullptr) {
        *height = metrics.height();
    }
}

void CHomeHost::DrawText(void* context, const char* text, int32_t length, const char* face,
                         int32_t fontHeight, int32_t weight, uint32_t colour,
                         const ZelTodayRect* rect) {
    CHomeHost* host = HostOf(context);
    if (host == nullptr || host->m_painter == nullptr || rect == nullptr) {
        return;
    }
    QPainter& painter = *host->m_painter;
    painter.setFont(MakeFont(face, fontHeight, weight));
    painter.setPen(FromColorRef(colour));
    // TextSingleLine treats line breaks as spaces, so the text stays on one line, centred in the
    // height of rect.
    painter.drawText(ToQRect(*rect).translated(host->m_origin),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, TextOf(text, length));
}
