#include "platform/qt/control_views.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <memory>

namespace pemvora::platform::qt {

// ---- EditBox ----

EditBoxView::EditBoxView(platform::EditBox& box, QWidget* parent) : QLineEdit(parent), box_(box) {
    setReadOnly(!box_.acceptsTyping());
    showModel();
    subscription_ = box_.changed.subscribe([this] { showModel(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        typing_ = true;
        shown_ = toStdString(text);
        box_.type(shown_);
        typing_ = false;
    });
}

void EditBoxView::showModel() {
    if (typing_) {
        return;  // the box already shows it, with the user's cursor where it was
    }
    std::string text = box_.text();
    if (text == shown_) {
        return;
    }
    shown_ = std::move(text);
    const QSignalBlocker blocker(*this);
    // A hidden line keeps its text but lays none of it out: the frame buffer is written with
    // every byte, and shaping its text was half the window's work while streaming.
    setEchoMode(isHidden() ? QLineEdit::NoEcho : QLineEdit::Normal);
    setText(toQString(shown_));
}

void EditBoxView::showEvent(QShowEvent* event) {
    setEchoMode(QLineEdit::Normal);
    QLineEdit::showEvent(event);
}

// ---- ComboBox ----

namespace {

// Each list item one pixel higher than the font's line.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(option.fontMetrics.height() + 1);
        return size;
    }
};

}  // namespace

ComboBoxView::ComboBoxView(platform::ComboBox& box, QWidget* parent)
    : QComboBox(parent), box_(box) {
    setEditable(false);
    setItemDelegate(new ItemHeightDelegate(this));
    for (const std::string& item : box_.items()) {
        addItem(toQString(item));
    }
    setMaxVisibleItems(kVisibleItems);
    // After the list's own filters, so this one sees its keys first.
    view()->installEventFilter(this);
    showModel();
    subscription_ = box_.changed.subscribe([this] { showModel(); });
    connect(this, &QComboBox::activated, this,
            [this](int index) { box_.select(static_cast<std::size_t>(index)); });
}

void ComboBoxView::showModel() {
    const QSignalBlocker blocker(*this);
    setCurrentIndex(static_cast<int>(box_.selectedIndex()));
}

void ComboBoxView::setItemToolTip(std::function<QString(int index)> toolTip) {
    itemToolTip_ = std::move(toolTip);
}

void ComboBoxView::showPopup() {
    if (itemToolTip_) {
        for (int i = 0; i < count(); ++i) {
            setItemData(i, itemToolTip_(i), Qt::ToolTipRole);
        }
    }
    // A list made under a style that lays it over the box has its scroll bar switched off.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == this->window() || popup->height() >= kMinimumDroppedHeight) {
        return;
    }
    // Grown away from the box: downwards below it, upwards when it had to drop above it.
    const int growth = kMinimumDroppedHeight - popup->height();
    const bool above = popup->geometry().bottom() < mapToGlobal(QPoint(0, 0)).y();
    popup->setGeometry(popup->x(), above ? popup->y() - growth : popup->y(), popup->width(),
                       kMinimumDroppedHeight);
}

bool ComboBoxView::eventFilter(QObject* watched, QEvent* event) {
    // Claiming the Esc for the dropped list keeps it from the window's shortcuts; the key then
    // reaches the list, which closes.
    if (watched == view() && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool ComboBoxView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && itemToolTip_) {
        setToolTip(itemToolTip_(currentIndex()));
    }
    return QComboBox::event(event);
}

// ---- CheckBox ----

CheckBoxView::CheckBoxView(platform::CheckBox& box, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), box_(box) {
    setChecked(box_.checked() != 0);
    subscription_ = box_.changed.subscribe([this] {
        const QSignalBlocker blocker(*this);
        setChecked(box_.checked() != 0);
    });
    connect(this, &QAbstractButton::clicked, this, [this] { box_.click(); });
}

void CheckBoxView::setToolTipSource(std::function<QString()> toolTip) {
    toolTip_ = std::move(toolTip);
    if (toolTip_) {
        setToolTip(toolTip_());
    }
}

bool CheckBoxView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip_) {
        setToolTip(toolTip_());
    }
    return QCheckBox::event(event);
}

// ---- RadioBox ----

RadioBoxView::RadioBoxView(platform::RadioBox& box, const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent), box_(box) {
    // The model's group keeps the buttons exclusive, so that a program's write of one button
    // leaves the other as it was.
    setAutoExclusive(false);
    setChecked(box_.checked() != 0);
    subscription_ = box_.changed.subscribe([this] {
        const QSignalBlocker blocker(*this);
        setChecked(box_.checked() != 0);
    });
    connect(this, &QAbstractButton::clicked, this, [this] { box_.click(); });
}

void RadioBoxView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (onArrowKey) {
                onArrowKey(event->key());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QRadioButton::keyPressEvent(event);
}

void linkArrowKeys(const std::vector<RadioBoxView*>& group) {
    const auto count = static_cast<std::ptrdiff_t>(group.size());
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        group[static_cast<std::size_t>(i)]->onArrowKey = [group, i, count](int key) {
            const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
            const std::ptrdiff_t next = (i + (forward ? 1 : count - 1)) % count;
            RadioBoxView* target = group[static_cast<std::size_t>(next)];
            target->setFocus(Qt::OtherFocusReason);
            target->box().click();
        };
    }
}

// ---- Button ----

ButtonView::ButtonView(platform::Button& button, QWidget* parent)
    : QPushButton(toQString(button.caption()), parent), button_(button) {
    setAutoDefault(false);
    setDefault(false);
    subscription_ = button_.changed.subscribe([this] { setText(toQString(button_.caption())); });
    connect(this, &QAbstractButton::clicked, this, [this] { button_.click(); });
}

// ---- ShapeBox ----

ShapeBoxView::ShapeBoxView(platform::ShapeBox& shape, QWidget* parent)
    : QWidget(parent), shape_(shape) {
    setFocusPolicy(Qt::NoFocus);
    subscription_ = shape_.changed.subscribe([this] { update(); });
}

void ShapeBoxView::paintEvent(QPaintEvent* /*event*/) {
    if (shape_.fillColor() == platform::kNoFill) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(shape_.fillColor()));
    const int diameter = std::min(width(), height());
    const QRectF circle((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter,
                        diameter);
    painter.drawEllipse(circle);
}

// ---- Label ----

LabelView::LabelView(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
    // A static label takes no click: the pointer's press goes to the control beneath it, as
    // on the radio buttons' ends under 标签22 and 标签21.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace pemvora::platform::qt
