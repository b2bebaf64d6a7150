/*
 * A line edit with a trailing calculator action that opens a popup of sixteen keys and an OK key.
 * showCalculator seeds the state from the field's number. press then runs a left-to-right
 * four-function calculator over m_accumulator, m_entry, m_operator and m_entering, and OK writes
 * the result back into the field. Up and Down step the field's number directly, and the action's
 * icon is redrawn when the palette or style changes.
 */
#include "skin/SkinCalcEdit.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Keeps the calculator's numbers well inside 64 bits.
constexpr qint64 Limit = 999'999'999'999LL;

qint64 bounded(qint64 value)
{
    // Every stored result passes through here, so it lies in -Limit..Limit. For example,
    // 1'000'000'000'000 becomes 999'999'999'999.
    return std::clamp(value, -Limit, Limit);
}

QIcon calculatorIcon(const QColor &color)
{
    // Drawn at twice the 14×14 logical size with a device pixel ratio of 2, so the glyph stays
    // sharp on high-density screens.
    QPixmap pixmap(QSize(14, 14) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(color, 1));
    p.drawRect(QRectF(2.5, 0.5, 9, 13));
    p.fillRect(QRectF(4, 2, 6, 3), color);
    // A three by three grid of key dots, 2.2 logical pixels apart, below the display bar drawn
    // just above.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            p.fillRect(QRectF(4 + column * 2.2, 6.5 + row * 2.2, 1.4, 1.4), color);
    }
    return QIcon(pixmap);
}

} // namespace

TbsSkinCalcEdit::TbsSkinCalcEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_drop
        = addAction(calculatorIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    m_drop->setObjectName(QStringLiteral("bsCalcDropDown"));
    m_drop->setToolTip(tr("Calculator"));
    connect(m_drop, &QAction::triggered, this, &TbsSkinCalcEdit::showCalculator);

    // Qt::Popup makes the frame a top-level window that closes when the user clicks outside it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("bsSkinCalcPopup"));
    m_popup->setFrameShape(QFrame::Box);
    auto *grid = new QGridLayout(m_popup);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    m_display = new QLabel(m_popup);
    m_display->setObjectName(QStringLiteral("bsCalcDisplay"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameShape(QFrame::Panel);
    m_display->setFrameShadow(QFrame::Sunken);
    grid->addWidget(m_display, 0, 0, 1, 4);
    const char *const keys[4][4] = { { "7", "8", "9", "/" }, { "4", "5", "6", "*" },
        { "1", "2", "3", "-" }, { "0", "C", "=", "+" } };
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString key = QString::fromLatin1(keys[row][column]);
            auto *button = new QPushButton(key, m_popup);
            button->setObjectName(QStringLiteral("bsCalcKey") + key);
            button->setFixedSize(28, 24);
            // NoFocus keeps the keyboard focus in the line edit while the keys are clicked.
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            grid->addWidget(button, row + 1, column);
        }
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), m_popup);
    ok->setObjectName(QStringLiteral("bsCalcKeyOK"));
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, [this] { press(QStringLiteral("OK")); });
    grid->addWidget(ok, 5, 0, 1, 4);
}

void TbsSkinCalcEdit::showCalculator()
{
    bool ok = false;
    // Text that is no whole number starts the calculator at 0.
    const qint64 start = text().trimmed().toLongLong(&ok);
    m_accumulator = ok ? bounded(start) : 0;
    m_entry = m_accumulator;
    m_operator = QChar();
    m_entering = false;
    showDisplay();
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void TbsSkinCalcEdit::press(const QString &key)
{
    // Folds the pending operator into the accumulator. With no operator, the entry simply replaces
    // it. Division by zero leaves the accumulator as it was, and division truncates toward zero,
    // so 7 / 2 gives 3.
    const auto apply = [this] {
        if (m_operator == QLatin1Char('+'))
            m_accumulator = bounded(m_accumulator + m_entry);
        else if (m_operator == QLatin1Char('-'))
            m_accumulator = bounded(m_accumulator - m_entry);
        else if (m_operator == QLatin1Char('*'))
            m_accumulator = bounded(m_accumulator * m_entry);
        else if (m_operator == QLatin1Char('/'))
            m_accumulator = m_entry == 0 ? m_accumulator : m_accumulator / m_entry;
        else
            m_accumulator = m_entry;
    };

    const QChar first = key.at(0);
    if (key.size() == 1 && first.isDigit()) {
        // The first digit after an operator or a result starts a fresh entry instead of appending
        // to the number shown.
        if (!m_entering) {
            m_entry = 0;
            m_entering = true;
        }
        const qint64 next = m_entry * 10 + first.digitValue();
        // A digit that would pass Limit is dropped: a thirteenth digit after 999999999999 has no
        // effect.
        if (next <= Limit)
            m_entry = next;
    } else if (key == QLatin1String("C")) {
        m_accumulator = m_entry = 0;
        m_operator = QChar();
        m_entering = false;
    } else if (key == QLatin1String("=") || key == QLatin1String("OK")) {
        // Pressing = right after an operator still applies it, with the entry equal to the
        // accumulator. Tracing 5 + = gives 5 + 5 = 10.
        if (m_entering || !m_operator.isNull())
            apply();
        m_operator = QChar();
        m_entry = m_accumulator;
        m_entering = false;
        if (key == QLatin1String("OK")) {
            setText(QString::number(m_accumulator));
            m_popup->hide();
            return;
        }
    } else {
        // Chains left to right: 2 + 3 * applies the + before storing *, giving 5. Two operators in
        // a row only replace the pending operator.
        if (m_entering || m_operator.isNull())
            apply();
        m_operator = first;
        m_entry = m_accumulator;
        m_entering = false;
    }
    showDisplay();
}

void TbsSkinCalcEdit::showDisplay()
{
    // Shows the number being typed, or else the running result.
    m_display->setText(QString::number(m_entering ? m_entry : m_accumulator));
}

void TbsSkinCalcEdit::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    // F4 or Alt+Down opens the calculator, as for a drop-down list.
    if (event->key() == Qt::Key_F4 || (alt && event->key() == Qt::Key_Down)) {
        showCalculator();
        event->accept();
        return;
    }
    const int step = event->key() == Qt::Key_Up ? 1 : event->key() == Qt::Key_Down ? -1 : 0;
    bool ok = false;
    const qint64 value = text().trimmed().toLongLong(&ok);
    // Up or Down on text that is no number falls through to the line edit's own handling.
    if (step != 0 && ok) {
        setText(QString::number(bounded(value + step)));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TbsSkinCalcEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // The null check covers change events that arrive before the constructor has set m_drop.
    if (m_drop && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        m_drop->setIcon(calculatorIcon(palette().color(QPalette::Text)));
}
