#pragma once

#include "shell/home/TodayItems.h"
#include "shell/today/TodayItemAbi.h"

#include "platform/os/Module.h"

#include <QFileSystemWatcher>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPainter;

// The home screen: loads every enabled Today item of the user's registry, stacks the items
// from the top at the heights they report and draws them through the host table. A tap is
// passed to the item under it. The registry file is watched, so an item registered or removed
// meanwhile appears or goes without a restart.
class CHomeHost : public QWidget {
    Q_OBJECT

public:
    explicit CHomeHost(QWidget* parent = nullptr);
    ~CHomeHost() override;
    CHomeHost(const CHomeHost&) = delete;
    CHomeHost& operator=(const CHomeHost&) = delete;

    // Unloads the items and loads those registered now, for the current size of the window.
    void Reload();

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    std::wstring ItemName(int index) const;
    // The strip of an item in window coordinates; empty for a bad index.
    QRect ItemRect(int index) const;
    // Why registered items were not shown at the last Reload, one line each.
    const std::vector<std::string>& LoadErrors() const { return m_errors; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        std::wstring name;
        plat::Module module;
        void* handle = nullptr;
        ZelTodayItemDesc desc{};
        int top = 0;
        int height = 0;
    };

    void UnloadAll();
    // Asks every item whether its height changed and stacks the strips again.
    void QueryHeights();
    void OnRegistryFolderChanged();
    void PaintBackground(QPainter& painter, const QRect& rect) const;

    // Host table callbacks; context is the host.
    static uint32_t GetColour(void* context, uint32_t colourId);
    static int32_t DrawWatermark(void* context, const ZelTodayRect* rect);
    static void FillRect(void* context, const ZelTodayRect* rect, uint32_t colour);
    static void DrawImage(void* context, int32_t x, int32_t y, const uint32_t* argb, int32_t width,
                          int32_t height);
    static void MeasureText(void* context, const char* text, int32_t length, const char* face,
                            int32_t fontHeight, int32_t weight, int32_t* width, int32_t* height);
    static void DrawText(void* context, const char* text, int32_t length, const char* face,
                         int32_t fontHeight, int32_t weight, uint32_t colour,
                         const ZelTodayRect* rect);

    ZelTodayHost m_host{};
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<shell::TodayItemEntry> m_loaded; // what the registry held at the last Reload
    std::vector<std::string> m_errors;
    QFileSystemWatcher m_watcher;
    // Set only while an item paints: its painter and its strip's top left.
    QPainter* m_painter = nullptr;
    QPoint m_origin;
    QSize m_loadedSize;
};
