// Screen, system metrics, non-client geometry and dialog-unit conversion.
#include "window_metrics.h"

namespace vq {
namespace {

// Works out window geometry from styles and answers questions about the screen. The client origin
// and client size are both derived from NonClientInsets, so drawing, hit positions and size
// messages agree only while they share it. Screen and work area have their own lock, separate from
// the model lock that ClientOriginLocked expects its caller to hold.
std::mutex ScreenLock;
RECT Screen{0, 0, 1024, 768};
RECT WorkArea{0, 0, 1024, 738};

// Metrics of the classic theme at 96 DPI.
const int CaptionHeight = 19;
const int CaptionButton = 18;
const int FixedFrame = 3;
const int Border = 1;
const int Edge = 2;

int RoundedScale(int value, int numerator, int denominator) {
  long long scaled = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  // Rounds to the nearest whole number, with halves away from zero. Integer division cuts towards
  // zero, so a negative value is negated, rounded and negated back: 10.5 gives 11 and -10.5 gives
  // -11.
  return static_cast<int>(scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator));
}

}  // namespace

void SetScreen(const RECT& screen, const RECT& workArea) {
  std::lock_guard<std::mutex> lock(ScreenLock);
  Screen = screen;
  WorkArea = workArea;
}

RECT NonClientInsets(DWORD style, DWORD exStyle) {
  int frame = 0;
  int top = 0;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; either one
  // alone means a frame without a title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    frame = (style & WS_THICKFRAME) ? FixedFrame + 1 : FixedFrame;
    top = CaptionHeight;
  } else if (style & (WS_DLGFRAME | WS_THICKFRAME)) {
    frame = FixedFrame;
  } else if (style & WS_BORDER) {
    frame = Border;
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += Edge;
  if (exStyle & WS_EX_STATICEDGE) frame += Border;
  // A plain captioned window gets 3 on the sides and bottom and 3 + 19 = 22 at the top.
  return RECT{frame, frame + top, frame, frame};
}

POINT ClientOriginLocked(const Window& window) {
  RECT insets = NonClientInsets(window.style, window.exStyle);
  POINT origin{window.rect.left + insets.left, window.rect.top + insets.top};
  // Adds the origins up the parent chain. A child at 10,10 without a border, in a captioned window
  // at 100,100, starts at 113,132.
  if (const Window* parent = FindWindowLocked(window.parent); parent && (window.style & WS_CHILD)) {
    POINT parentOrigin = ClientOriginLocked(*parent);
    origin.x += parentOrigin.x;
    origin.y += parentOrigin.y;
  }
  return origin;
}

int ClientWidthOf(const Window& window) {
  RECT insets = NonClientInsets(window.style, window.exStyle);
  long width = static_cast<long>(window.rect.right) - window.rect.left - insets.left - insets.right;
  // A window smaller than its own frame has an empty client area, not a negative one.
  return width > 0 ? static_cast<int>(width) : 0;
}

int ClientHeightOf(const Window& window) {
  RECT insets = NonClientInsets(window.style, window.exStyle);
  long height = static_cast<long>(window.rect.bottom) - window.rect.top - insets.top - insets.bottom;
  return height > 0 ? static_cast<int>(height) : 0;
}

// Four horizontal units make 6 pixels and eight vertical ones make 13, so a width of 50 becomes
// 75.
int DialogXToPixels(int x) { return RoundedScale(x, 6, 4); }
int DialogYToPixels(int y) { return RoundedScale(y, 13, 8); }

}  // namespace vq

int GetSystemMetrics(int index) {
  std::lock_guard<std::mutex> lock(vq::ScreenLock);
  switch (index) {
    case SM_CXSCREEN: return vq::Screen.right - vq::Screen.left;
    case SM_CYSCREEN: return vq::Screen.bottom - vq::Screen.top;
    case SM_CYCAPTION: return vq::CaptionHeight;
    case SM_CXSIZE:
    case SM_CYSIZE: return vq::CaptionButton;
    case SM_CXVSCROLL: return vq::UpDownWidth;
    case SM_CXBORDER:
    case SM_CYBORDER: return vq::Border;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return vq::FixedFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return vq::Edge;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT) {
  if (action != SPI_GETWORKAREA || !data) return FALSE;
  std::lock_guard<std::mutex> lock(vq::ScreenLock);
  *static_cast<RECT*>(data) = vq::WorkArea;
  return TRUE;
}
