#pragma once

// The plain C interface between the home-screen host and a Today item library. The library
// exports only InitTodayItem and TodayOptionsDlgProc by name; everything else the host reaches
// through the function pointer InitTodayItem puts into the item description, and the item
// reaches the host only through the ZelTodayHost table. Plain C types only, so a host and an
// item built by different compilers (or languages) agree on the layout.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Message numbers, the same values as the handheld shell's, so the item code reads alike.
enum {
    ZEL_TODAY_WM_DESTROY = 0x0002,
    ZEL_TODAY_WM_PAINT = 0x000F,
    ZEL_TODAY_WM_ERASEBKGND = 0x0014,
    ZEL_TODAY_WM_SETTINGCHANGE = 0x001A,
    ZEL_TODAY_WM_INITDIALOG = 0x0110,
    ZEL_TODAY_WM_COMMAND = 0x0111,
    ZEL_TODAY_WM_LBUTTONDOWN = 0x0201,
    ZEL_TODAY_WM_LBUTTONUP = 0x0202,
    ZEL_TODAY_WM_USER = 0x0400,
    // Host -> item requests answered through the ZelTodayHost table, listed for reference.
    ZEL_TODAY_WM_GETCOLOR = ZEL_TODAY_WM_USER + 100,
    ZEL_TODAY_WM_DRAWWATERMARK = ZEL_TODAY_WM_USER + 101,
    // Host -> item: the host dropped its cached pictures; answer 0.
    ZEL_TODAY_WM_CLEARCACHE = ZEL_TODAY_WM_USER + 242,
    // Host -> item, lParam the ZelTodayItemDesc*: non-zero when the item wrote a new height
    // into desc->height, 0 when its height is unchanged since the last answer.
    ZEL_TODAY_WM_QUERYREFRESHCACHE = ZEL_TODAY_WM_USER + 243,
};

// Colour ids for ZelTodayHost.getColour.
#define ZEL_TODAY_COLOR_TEXT 0x10000004u

// Packs a tap position for WM_LBUTTONDOWN / WM_LBUTTONUP lParam (item coordinates).
#define ZEL_TODAY_MAKE_POINT(x, y)                                                                 \
    ((intptr_t)(((uint32_t)(uint16_t)(x)) | (((uint32_t)(uint16_t)(y)) << 16)))

// Edges in pixels, right and bottom exclusive.
typedef struct ZelTodayRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ZelTodayRect;

// Colours are 0x00BBGGRR throughout. Rectangles and positions given to the callbacks are in
// the item's own coordinates: (0, 0) is the top left of the item's strip, whose width is the
// screen width and whose height is the item's reported height. Every callback may be null;
// the item then does without it.
typedef struct ZelTodayHost {
    uint32_t structSize; // sizeof(ZelTodayHost) as the host was built; items refuse a smaller one
    void* context;       // passed back to every callback
    int32_t screenWidth;
    int32_t screenHeight;
    int32_t pixelsPerInch; // vertical logical pixels per inch

    // The home screen's colour for an id such as ZEL_TODAY_COLOR_TEXT.
    uint32_t (*getColour)(void* context, uint32_t colourId);
    // Draws the home screen's background picture into rect; non-zero when it did.
    int32_t (*drawWatermark)(void* context, const ZelTodayRect* rect);
    void (*fillRect)(void* context, const ZelTodayRect* rect, uint32_t colour);
    // argb: width x height pixels, 0xAARRGGBB, row by row, alpha not premultiplied.
    void (*drawImage)(void* context, int32_t x, int32_t y, const uint32_t* argb, int32_t width,
                      int32_t height);
    // Text is UTF-8 with its length in bytes (not terminated). fontHeight is the character
    // height in pixels, weight 100..900 (400 normal, 700 bold), face a font family name
    // (UTF-8, terminated; the host may substitute).
    void (*measureText)(void* context, const char* text, int32_t length, const char* face,
                        int32_t fontHeight, int32_t weight, int32_t* width, int32_t* height);
    // Draws the text left-aligned into rect on a transparent background.
    void (*drawText)(void* context, const char* text, int32_t length, const char* face,
                     int32_t fontHeight, int32_t weight, uint32_t colour, const ZelTodayRect* rect);
} ZelTodayHost;

// The item's message function. WM_PAINT and WM_ERASEBKGND: lParam a const ZelTodayRect* (the
// item's client rectangle); WM_ERASEBKGND answers non-zero. WM_LBUTTONUP / WM_LBUTTONDOWN:
// lParam ZEL_TODAY_MAKE_POINT. WM_DESTROY: the item makes no further host callback until the
// next InitTodayItem; the handle stays valid while the library is loaded.
typedef intptr_t (*ZelTodayWndProcFn)(void* item, uint32_t msg, uintptr_t wParam, intptr_t lParam);

typedef struct ZelTodayItemDesc {
    uint32_t structSize;       // set by the host: sizeof(ZelTodayItemDesc)
    int32_t height;            // written by the item on WM_QUERYREFRESHCACHE
    ZelTodayWndProcFn wndProc; // written by InitTodayItem
} ZelTodayItemDesc;

// Exported by name. Creates (or re-creates) the library's one item for this host; the host
// table must stay valid until WM_DESTROY. Returns the item handle for wndProc, or null when
// desc or host is missing or too small.
typedef void* (*ZelInitTodayItemFn)(ZelTodayItemDesc* desc, const ZelTodayHost* host);

// Exported by name: the options dialog's procedure. WM_COMMAND with id 1 (OK) or 2 (Cancel)
// answers that id as the dialog's end code; WM_INITDIALOG answers 1; other messages answer 0
// (not handled).
typedef intptr_t (*ZelTodayOptionsDlgProcFn)(void* dialog, uint32_t msg, uintptr_t wParam,
                                             intptr_t lParam);

void* InitTodayItem(ZelTodayItemDesc* desc, const ZelTodayHost* host);
intptr_t TodayOptionsDlgProc(void* dialog, uint32_t msg, uintptr_t wParam, intptr_t lParam);

#ifdef __cplusplus
}
#endif
