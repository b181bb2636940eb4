// The classic look: Qt's "Windows" style under a small proxy for the places where Windows' classic controls
// differ, the classic system colours as the palette, and the dialog font for every widget.
#include "view_style.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace vq {
namespace {

const char* const DefaultProperty = "vqDefaultButton";
const char* const HideFocusProperty = "vqHideFocus";
const char* const HideAcceleratorsProperty = "vqHideAccelerators";

// The colours of Windows' classic "Windows Standard" scheme.
const QColor ButtonFace(212, 208, 200);     // COLOR_BTNFACE, COLOR_3DLIGHT
const QColor ButtonShadow(128, 128, 128);   // COLOR_BTNSHADOW
const QColor DarkShadow(64, 64, 64);        // COLOR_3DDKSHADOW
const QColor Highlight(10, 36, 106);        // COLOR_HIGHLIGHT
const QColor GrayText(128, 128, 128);       // COLOR_GRAYTEXT

class ClassicStyle : public QProxyStyle {
 public:
  ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    switch (hint) {
      case SH_DialogButtonBox_ButtonsHaveIcons: return 0;  // message-box buttons show their text alone
      case SH_DialogButtonLayout: return QDialogButtonBox::WinLayout;  // Yes, No, Cancel
      case SH_MessageBox_CenterButtons: return 1;
      case SH_ComboBox_Popup: return 0;  // a combo box's list drops below the box, not over it
      case SH_ItemView_ShowDecorationSelected: return 1;  // LVS_EX_FULLROWSELECT: the whole row
      case SH_UnderlineShortcut:  // none while the window's cues are hidden (UISF_HIDEACCEL)
        if (widget && widget->property(HideAcceleratorsProperty).toBool()) return 0;
        [[fallthrough]];
      default: return QProxyStyle::styleHint(hint, option, widget, data);
    }
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // The text of a radio button or check box starts close to its 13-pixel mark, as on Windows.
    if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  // A drop-down list's field is white, as the window colour, with the face-coloured arrow button beside it.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_ComboBox) {
      if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // With the focus the base style shows the choice highlighted, as Windows does.
        if (!combo->editable && !(combo->state & State_HasFocus)) {
          QRect field = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
          QPalette::ColorGroup group = (combo->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
          painter->fillRect(field, combo->palette.brush(group, QPalette::Base));
        }
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  // No focus rectangle while the window's cues are hidden (UISF_HIDEFOCUS). A list row's tick box is drawn white
  // with a black tick, selected row or not, as the Windows list view draws its state image; Qt would fill it with
  // the selection colour.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
    if (element == PE_FrameFocusRect && widget && widget->property(HideFocusProperty).toBool()) return;
    if (element == PE_IndicatorItemViewItemCheck) {
      QStyleOption box(*option);
      box.state &= ~State_Selected;
      box.palette = QApplication::palette();
      painter->fillRect(option->rect.adjusted(1, 1, 0, 0), box.palette.brush(QPalette::Active, QPalette::Base));  // inside the frame
      QProxyStyle::drawPrimitive(element, &box, painter, widget);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
    // BS_DEFPUSHBUTTON: a one-pixel frame in the window-frame colour around the raised button.
    if (element == CE_PushButtonBevel && widget && widget->property(DefaultProperty).toBool()) {
      if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton framed(*button);
        framed.rect = option->rect.adjusted(1, 1, -1, -1);
        QProxyStyle::drawControl(element, &framed, painter, widget);
        painter->setPen(option->palette.color(QPalette::Active, QPalette::WindowText));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
      }
    }
    // PBS_SMOOTH: one solid bar in the highlight colour instead of blocks.
    if (element == CE_ProgressBarContents) {
      if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option)) {
        qint64 span = qint64(bar->maximum) - bar->minimum;
        qint64 done = qint64(bar->progress) - bar->minimum;
        if (span > 0 && done > 0) {
          QRect filled = bar->rect;
          filled.setWidth(static_cast<int>(filled.width() * std::min(done, span) / span));
          painter->fillRect(filled, bar->palette.brush(QPalette::Highlight));
        }
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

QPalette ClassicPalette() {
  // Qt's roles for the 3-D edges: Light and Midlight the two lit lines, Dark and Shadow the two shaded ones.
  QPalette palette(Qt::black, ButtonFace, Qt::white, ButtonShadow, ButtonShadow, Qt::black, Qt::white, Qt::white, ButtonFace);
  palette.setColor(QPalette::Midlight, ButtonFace);
  palette.setColor(QPalette::Shadow, DarkShadow);
  palette.setColor(QPalette::Highlight, Highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  // Disabled controls: grey text, and edit boxes on the face colour as Windows paints them.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, GrayText);
  palette.setColor(QPalette::Disabled, QPalette::Base, ButtonFace);
  return palette;
}

}  // namespace

QFont DialogFont() {
  // "MS Sans Serif" 8 point is about 11 pixels high, with the widths of Arial at that size.
  QFont font;
  font.setFamilies({"Liberation Sans", "Arial", "Nimbus Sans", "DejaVu Sans Condensed"});
  font.setPixelSize(11);
  return font;
}

void UseClassicLook() {
  if (!dynamic_cast<ClassicStyle*>(QApplication::style())) QApplication::setStyle(new ClassicStyle);
  QApplication::setPalette(ClassicPalette());
  QApplication::setFont(DialogFont());
}

void MarkDefaultButton(QWidget* button, bool isDefault) { button->setProperty(DefaultProperty, isDefault); }

void HideKeyboardCues(QWidget* widget, bool focus, bool accelerators) {
  widget->setProperty(HideFocusProperty, focus);
  widget->setProperty(HideAcceleratorsProperty, accelerators);
  widget->update();
  for (QWidget* part : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) part->update();  // a list's rows
}

}  // namespace vq
