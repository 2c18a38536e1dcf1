/*
 * Turns a table of control rows into child widgets of one fixed-size window, and keeps their
 * colours and tooltips in step with what they show. The constructor fills a map from control name
 * to widget, and the later steps find their widgets through control(), so the map has to be
 * complete before colours, tab order and arrow keys are applied. Each describer or status setter
 * passes its source to texts_ first; the wording and the red states are then read back from there.
 * A palette change reaches applyColours() through event(), and that pass ends in
 * updateRecordBox().
 */
#include "app/qt/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <vector>

#include "app/qt/meter_icon.h"
#include "platform/qt/control_views.h"
#include "platform/qt/fonts.h"

namespace pemvora::app::qt {
namespace {

// Left leaves the switch and shares the final return, so left is also the fallback. Every result
// is centred vertically.
Qt::Alignment alignmentOf(Align align) {
    switch (align) {
        case Align::Centre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The palette role that holds a kind's text colour, and the one its background is drawn with.
QPalette::ColorRole textRole(ControlKind kind) {
    return kind == ControlKind::EditBox || kind == ControlKind::ComboBox ? QPalette::Text
                                                                         : QPalette::WindowText;
}
// Has to test the same kinds as textRole(), so that a control's text and background come from
// matching roles.
QPalette::ColorRole fillRole(ControlKind kind) {
    return kind == ControlKind::EditBox || kind == ControlKind::ComboBox ? QPalette::Base
                                                                         : QPalette::Window;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar hints, so the window has just those
// listed: title, system menu, minimise and close. There is no maximise button, in keeping with the
// fixed size.
MainWindow::MainWindow(MainForm& form, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      form_(form),
      texts_(form) {
    setObjectName("WTWindow");
    setWindowTitle(platform::qt::toQString(kWindowTitle));
    setWindowIcon(meterIcon());
    // Set before the controls are made: a row with the default GUI font gets none of its own in
    // makeWidget() and inherits this one, which is also the font an edit box's height is then
    // measured with.
    setFont(platform::qt::makeFont("", 0, 400));
    setFixedSize(kClientWidth, kClientHeight);

    // Bottom of the z-order first: a later sibling is drawn over an earlier one.
    const auto controls = windowControls();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        if (QWidget* widget = makeWidget(*it)) {
            // Rows without a widget stay out of the map, which is why control() gives nullptr for
            // them.
            widgets_.emplace(std::string(it->name), widget);
        }
    }
    applyColours();
    applyTabOrder();

    std::vector<platform::qt::RadioBoxView*> range;
    for (const FormMember& member :
         {FormMember{&MainForm::单选框1}, FormMember{&MainForm::单选框2}}) {
        // The cast relies on makeWidget() having built a RadioBoxView for both rows.
        range.push_back(static_cast<platform::qt::RadioBoxView*>(control(member)));
    }
    platform::qt::linkArrowKeys(range);

    portSubscription_ = form_.端口1.changed.subscribe([this] { updateLampToolTip(); });
    updateLampToolTip();

    // Esc closes from any control; no button is a default button, so Enter presses nothing.
    // A dropped list takes the Esc for itself (see ComboBoxView): the next one closes.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The primary screen need not begin at (0, 0) of the virtual desktop, so its corner is
        // added to the centred position: with a left edge of 1920 and a centred x of 500, the
        // window goes to 2420.
        const QRect area = screen->geometry();
        const Point at = centredPosition(area.width(), area.height());
        move(area.left() + at.x, area.top() + at.y);
    }
}

// Creates the row's view as a child of the window, which therefore owns it, and then applies what
// all kinds share: name, font, geometry, focus and visibility. The font comes before the geometry
// because an edit box's height depends on it.
QWidget* MainWindow::makeWidget(const ControlLayout& layout) {
    QWidget* widget = nullptr;
    switch (layout.kind()) {
        case ControlKind::Timer:
        case ControlKind::SerialPort:
            return nullptr;
        case ControlKind::Label:
            widget = new platform::qt::LabelView(platform::qt::toQString(layout.text), this);
            break;
        case ControlKind::EditBox: {
            auto* edit = new platform::qt::EditBoxView(model<platform::EditBox>(layout), this);
            edit->setFrame(layout.border);
            edit->setAlignment(alignmentOf(layout.align));
            widget = edit;
            break;
        }
        case ControlKind::ComboBox: {
            auto* combo = new platform::qt::ComboBoxView(model<platform::ComboBox>(layout), this);
            if (layout.member == FormMember{&MainForm::串口号}) {
                combo->setItemToolTip([this](int index) {
                    // An index of -1 means no item; cast to std::size_t it would become a huge
                    // position.
                    return index < 0 ? QString()
                                     : platform::qt::toQString(
                                           texts_.portItemTip(static_cast<std::size_t>(index)));
                });
            }
            widget = combo;
            break;
        }
        case ControlKind::CheckBox:
            widget = new platform::qt::CheckBoxView(model<platform::CheckBox>(layout),
                                                    platform::qt::toQString(layout.text), this);
            // Qt fills a child's background from its palette only with this on; otherwise the
            // colour that applyColours() sets would not be filled in.
            widget->setAutoFillBackground(true);
            break;
        case ControlKind::RadioBox:
            widget = new platform::qt::RadioBoxView(model<platform::RadioBox>(layout),
                                                    platform::qt::toQString(layout.text), this);
            widget->setAutoFillBackground(true);
            break;
        case ControlKind::Button:
            widget = new platform::qt::ButtonView(model<platform::Button>(layout), this);
            break;
        case ControlKind::ShapeBox:
            widget = new platform::qt::ShapeBoxView(model<platform::ShapeBox>(layout), this);
            break;
        case ControlKind::LineChart:
            // Holds the chart's place until setChartWidget() puts the chart there.
            widget = new QWidget(this);
            widget->setAutoFillBackground(true);
            break;
    }
    widget->setObjectName(platform::qt::toQString(layout.name));
    if (!layout.font.isDefaultGui()) {
        widget->setFont(
            platform::qt::makeFont(layout.font.face, layout.font.pixelHeight, layout.font.weight));
    }
    int height = layout.rect.height;
    if (layout.kind() == ControlKind::EditBox) {
        // The platform's edit box is never lower than its font's text height plus the 3-D
        // edges; it grows downwards.
        height = editBoxHeight(height, QFontMetrics(widget->font()).height());
    }
    widget->setGeometry(layout.rect.left, layout.rect.top, layout.rect.width, height);
    if (layout.tabStop) {
        widget->setFocusPolicy(Qt::StrongFocus);
    } else if (widget->focusPolicy() != Qt::NoFocus) {
        // Without a tab stop the control still takes focus from a click, but Tab passes over it. A
        // view that refuses focus altogether is left so.
        widget->setFocusPolicy(Qt::ClickFocus);
    }
    if (!layout.shown) {
        // An explicitly hidden child stays hidden when the window is shown.
        widget->hide();
    }
    return widget;
}

// Colours from the table over the window's palette, so that "button face" follows the style.
void MainWindow::applyColours() {
    // While this is set, event() starts no second pass for palette changes that this one causes.
    applyingColours_ = true;
    const QColor buttonFace = palette().color(QPalette::Window);
    for (const ControlLayout& layout : windowControls()) {
        QWidget* widget = control(layout.name);
        if (widget == nullptr) {
            continue;
        }
        // Starts again from the window's palette each time, so nothing of an earlier style or pass
        // is carried over.
        QPalette colours = palette();
        if (const auto textColor = texts_.textColor(layout)) {
            const QColor text = platform::qt::toQColor(*textColor);
            colours.setColor(textRole(layout.kind()), text);
            colours.setColor(QPalette::ButtonText, text);
        }
        switch (layout.background) {
            case Background::ButtonFace:
                colours.setColor(fillRole(layout.kind()), buttonFace);
                break;
            case Background::White:
                colours.setColor(fillRole(layout.kind()), Qt::white);
                break;
            case Background::System:
                break;
        }
        // Comes after the switch, so the chart's place is white whatever background its row gives.
        if (layout.kind() == ControlKind::LineChart) {
            colours.setColor(QPalette::Window, Qt::white);
        }
        widget->setPalette(colours);
    }
    // The loop has just replaced the record box's palette, so its current text colour is put back,
    // still under the flag.
    updateRecordBox();
    applyingColours_ = false;
}

// Links neighbours pair by pair: for A, B, C it sets A before B, then B before C.
void MainWindow::applyTabOrder() {
    QWidget* previous = nullptr;
    for (const ControlLayout* row : tabOrder()) {
        QWidget* widget = control(row->name);
        if (previous != nullptr && widget != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

bool MainWindow::event(QEvent* event) {
    // The base class goes first, so that it has dealt with the change before the colours are
    // worked out again.
    const bool handled = QWidget::event(event);
    // A style switched on later brings its own button face; the boxes' backgrounds follow it.
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) &&
        !applyingColours_) {
        applyColours();
    }
    return handled;
}

QWidget* MainWindow::control(std::string_view name) const {
    // The map's transparent comparison lets a string_view be looked up without building a
    // std::string.
    const auto found = widgets_.find(name);
    return found == widgets_.end() ? nullptr : found->second;
}

QWidget* MainWindow::control(const FormMember& member) const {
    const ControlLayout* row = findControl(member);
    return row == nullptr ? nullptr : control(row->name);
}

// The placeholder supplies the geometry and the stacking position, so it is deleted last, once the
// map points to the chart. The chart must become a child first, because stackUnder() works between
// siblings.
void MainWindow::setChartWidget(QWidget* chart) {
    const std::string_view chartName = findControl(&MainForm::曲线图控件1)->name;
    QWidget* slot = control(chartName);
    chart->setParent(this);
    chart->setObjectName(platform::qt::toQString(chartName));
    chart->setGeometry(slot->geometry());
    chart->stackUnder(slot);
    chart->setFocusPolicy(Qt::StrongFocus);
    const auto order = tabOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i]->name == chartName) {
            // The order is a ring. With 5 entries, i = 0 gives before = 4 and after = 1, and i = 4
            // gives 3 and 0. Adding the size before subtracting 1 keeps the unsigned index from
            // wrapping at i = 0.
            const std::string_view before = order[(i + order.size() - 1) % order.size()]->name;
            const std::string_view after = order[(i + 1) % order.size()]->name;
            QWidget::setTabOrder(control(before), chart);
            QWidget::setTabOrder(chart, control(after));
        }
    }
    widgets_[std::string(chartName)] = chart;
    // setParent() leaves a widget hidden, so it has to be shown explicitly.
    chart->show();
    delete slot;
}

void MainWindow::setPortDescriber(std::function<std::string(int portNumber)> describe) {
    // Nothing is refreshed here: the item tips call texts_ when they are needed.
    texts_.setPortDescriber(std::move(describe));
}

void MainWindow::setLogPathDescriber(std::function<std::string()> logPath) {
    texts_.setLogPath(std::move(logPath));
    auto* box = static_cast<platform::qt::CheckBoxView*>(control(&MainForm::记录数据选择框));
    // The box gets a function instead of a fixed text, so the path is worked out at the time of
    // asking.
    box->setToolTipSource(
        [this] { return platform::qt::toQString(texts_.tip(&MainForm::记录数据选择框)); });
}

void MainWindow::setLogStatus(history::LogStatus& status) {
    texts_.setLogStatus(status);
    logSubscription_ = status.changed.subscribe([this] { updateRecordBox(); });
    updateRecordBox();
}

// The record box's tip and text colour as the texts say now.
void MainWindow::updateRecordBox() {
    QWidget* box = control(&MainForm::记录数据选择框);
    const ControlLayout* layout = findControl(&MainForm::记录数据选择框);
    if (box == nullptr || layout == nullptr) {
        return;
    }
    box->setToolTip(platform::qt::toQString(texts_.tip(layout->member)));
    const auto color = texts_.textColor(*layout);
    // Without a special colour the window's own text colour returns, which ends an earlier red
    // state.
    const QColor text =
        color ? platform::qt::toQColor(*color) : palette().color(QPalette::WindowText);
    // Starts from the box's own palette, so the background set by applyColours() stays and only
    // the two text roles change.
    QPalette colours = box->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::ButtonText, text);
    box->setPalette(colours);
}

void MainWindow::setLinkDescriber(std::function<std::string()> describe) {
    // The source goes in before the refresh, which reads it through texts_.
    texts_.setLink(std::move(describe));
    updateLampToolTip();
}

void MainWindow::setAlarms(history::Alarms& alarms) {
    texts_.setAlarms(alarms);
    alarmSubscription_ = alarms.changed.subscribe([this] { updateLampToolTip(); });
    updateLampToolTip();
}

// The lamp's row must have a widget, since the result of control() is used directly.
void MainWindow::updateLampToolTip() {
    control(&MainForm::外形框1)
        ->setToolTip(platform::qt::toQString(texts_.tip(&MainForm::外形框1)));
}

}  // namespace pemvora::app::qt
