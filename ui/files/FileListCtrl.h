#pragma once

#include "platform/gui/draw/Font.h"
#include "ui/base/ZelListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

// The list of the file browser: one row per folder entry with its name, date and size, kept
// in ascending order of the name (letter case ignored), so that folders, whose name begins
// with a blank (" [name]"), come before the files. Rows are drawn in a font of the list's own,
// which the browser makes larger or smaller. User-interface thread only.
class CFileListCtrl : public CZelListCtrl {
public:
    struct Row {
        std::wstring name; // " [folder]" or the file name
        std::wstring date;
        std::wstring size;
        bool folder = false;
    };

    CFileListCtrl() = default;
    ~CFileListCtrl() override;

    // Replaces every row; the rows are sorted, states and selection cleared.
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return m_rows; }
    // The row's name text and whether it is a folder row; empty and false outside the rows.
    std::wstring NameAt(int row) const;
    bool IsFolderAt(int row) const;
    // The first row whose name equals `name` exactly; -1 for none.
    int FindExact(const std::wstring& name) const;

    // The font rows are drawn in (by default the settings' list font).
    void SetRowFont(const plat::Font& font);
    const plat::Font& RowFont() const { return m_font; }

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;
    int FindItem(const std::wstring& typed, int startRow) override;

private:
    std::vector<Row> m_rows;
    plat::Font m_font = ListItemFont();
};
