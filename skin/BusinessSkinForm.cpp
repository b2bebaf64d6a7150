/*
 * Draws a window's own frame around a client widget: a caption bar with a title label and five
 * buttons, set above the client inside a border. The bar height, border width and glyph colour
 * come from a skin, or from fixed defaults when the skin is empty. The constructor moves the
 * client into the frame and builds the system menu. It wires the buttons and menu actions to
 * minimise, maximise, roll up and close the window, then applies a default skin's look. An event
 * filter on the window keeps the caption text and button pictures in step with its title, icon and
 * state. Rolling up hides the client, shrinks the window to caption plus borders and remembers the
 * height to restore.
 */
#include "skin/BusinessSkinForm.h"

#include "skin/SkinData.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <functional>

namespace {

enum class Glyph { SystemMenu, Minimize, Maximize, Restore, RollUp, RollDown, Close };

// The caption buttons' pictures, drawn in the caption's text colour.
QIcon glyphIcon(Glyph glyph, const QColor &color, int size)
{
    // The pixmap is drawn at twice the size with a device pixel ratio of 2, so the icon stays
    // sharp on dense screens. The coordinates below are logical pixels.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Two-pixel strokes on whole pixels: thin or half-covered strokes fade into the caption.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    // The glyph square is inset by a quarter on each side. For example, size 12 gives m = 3 and an
    // area of 6 by 6 starting at (3, 3).
    const qreal m = std::round(size * 0.25);
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    switch (glyph) {
    case Glyph::SystemMenu:
        p.setBrush(color);
        // A filled strip over the top 40% of the outline reads as a small window's title bar.
        p.drawRect(r.adjusted(0, 0, 0, -r.height() * 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    case Glyph::Minimize:
        p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
        break;
    case Glyph::Maximize:
        p.drawRect(r);
        // A second line one pixel below the top thickens the top edge into a title bar.
        p.drawLine(QPointF(r.left(), r.top() + 1), QPointF(r.right(), r.top() + 1));
        break;
    case Glyph::Restore: {
        // Two outlined squares offset by 30% of the width, for example 1.8 pixels when r is 6
        // wide.
        const qreal d = r.width() * 0.3;
        p.drawRect(r.adjusted(d, 0, 0, -d));
        p.drawRect(r.adjusted(0, d, -d, 0));
        break;
    }
    case Glyph::RollUp:
    case Glyph::RollDown: {
        QPainterPath path;
        const bool up = glyph == Glyph::RollUp;
        // The triangle is inset by 20% at top and bottom. It points up for RollUp and down for
        // RollDown.
        const qreal top = r.top() + r.height() * 0.2;
        const qreal bottom = r.bottom() - r.height() * 0.2;
        path.moveTo(r.left(), up ? bottom : top);
        path.lineTo(r.center().x(), up ? top : bottom);
        path.lineTo(r.right(), up ? bottom : top);
        path.closeSubpath();
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case Glyph::Close:
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        break;
    }
    return QIcon(pixmap);
}

double luminance(const QColor &c)
{
    // Gives relative luminance from 0 for black to 1 for white. Each channel is linearised from
    // its gamma-encoded value, then the channels are weighted, with green counting most.
    const auto channel
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The background colour, made darker or lighter (away from the text) until the text reads on it
// with a contrast ratio of 4.5 at least.
QColor readableBehind(QColor back, const QColor &text)
{
    // The direction is fixed once from the text colour: light text pushes the background darker,
    // dark text pushes it lighter. There are at most 20 steps of 10% each; if the ratio is still
    // short after that, the last colour is returned. Example: white text (1.0) on a background of
    // 0.2 gives 1.05 / 0.25 = 4.2, so one darker step is taken.
    const bool lightText = luminance(text) > 0.5;
    for (int step = 0; step < 20; ++step) {
        const double lt = luminance(text);
        const double lb = luminance(back);
        if ((std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05) >= 4.5)
            break;
        back = lightText ? back.darker(110) : back.lighter(110);
    }
    return back;
}

// The caption bar: it moves the window when dragged and rolls it up on a double click.
class CaptionBar : public QWidget
{
public:
    explicit CaptionBar(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_StyledBackground);
    }

    // Set by the owner. When it is left empty, double clicks do nothing.
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        event->accept();
        // The window manager moves the window where it can; elsewhere we move it ourselves.
        if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove())
            return;
        // The offset keeps the pointer's grip on the window. A press at (500, 300) with the window
        // at (400, 280) gives (100, 20). A move to (600, 350) then places the window at (500,
        // 330).
        m_dragging = true;
        m_offset = event->globalPosition().toPoint() - window()->pos();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves the window only while a drag that started here is running and the left button is
        // still held.
        if (!m_dragging || !(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        event->accept();
        window()->move(event->globalPosition().toPoint() - m_offset);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Any button release ends a drag.
        m_dragging = false;
        QWidget::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            event->accept();
            onDoubleClick();
        }
    }

private:
    bool m_dragging = false;
    QPoint m_offset;
};

// NoFocus keeps a click on a caption button from taking keyboard focus away from the client.
// Auto-raise keeps the button flat until hovered.
QToolButton *captionButton(QWidget *bar, const char *name, const QString &tip)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TbsBusinessSkinForm::TbsBusinessSkinForm(QWidget *window, QWidget *client)
    : QFrame(window)
    , m_window(window)
    , m_client(client)
{
    setObjectName(QStringLiteral("bsBusinessSkinForm1"));
    setAttribute(Qt::WA_StyledBackground);

    auto *bar = new CaptionBar(this);
    // A double click rolls the window only when biRollUp is among the border icons.
    bar->onDoubleClick = [this] {
        if (m_borderIcons.testFlag(biRollUp))
            setRolledUp(!m_rolledUp);
    };
    m_captionBar = bar;
    m_captionBar->setObjectName(QStringLiteral("bsCaptionBar"));

    m_systemButton = captionButton(m_captionBar, "bsSystemMenuButton", tr("System menu"));
    m_caption = new QLabel(m_captionBar);
    m_caption->setObjectName(QStringLiteral("bsCaptionLabel"));
    // Plain text, so a title that looks like markup is shown as written.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setText(window->windowTitle());
    m_minimizeButton = captionButton(m_captionBar, "bsMinimizeButton", tr("Minimize"));
    m_maximizeButton = captionButton(m_captionBar, "bsMaximizeButton", tr("Maximize"));
    m_rollUpButton = captionButton(m_captionBar, "bsRollUpButton", tr("Roll up"));
    m_closeButton = captionButton(m_captionBar, "bsCloseButton", tr("Close"));

    auto *barLayout = new QHBoxLayout(m_captionBar);
    barLayout->setContentsMargins(3, 0, 3, 0);
    barLayout->setSpacing(2);
    barLayout->addWidget(m_systemButton);
    // The label's stretch of 1 keeps the system button at the left and pushes the other buttons to
    // the right edge.
    barLayout->addWidget(m_caption, 1);
    barLayout->addWidget(m_minimizeButton);
    barLayout->addWidget(m_maximizeButton);
    barLayout->addWidget(m_rollUpButton);
    barLayout->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_captionBar);
    // The client becomes a child of this frame. Its stretch of 1 gives it all the height below the
    // caption bar.
    client->setParent(this);
    layout->addWidget(client, 1);

    buildSystemMenu();
    connect(m_systemButton, &QToolButton::clicked, this, [this] {
        // The menu opens just below the system button's bottom-left corner.
        m_systemMenu->popup(m_systemButton->mapToGlobal(QPoint(0, m_systemButton->height())));
    });
    connect(m_minimizeButton, &QToolButton::clicked, this, [this] { m_window->showMinimized(); });
    connect(m_maximizeButton, &QToolButton::clicked, this, [this] { toggleMaximized(); });
    connect(m_rollUpButton, &QToolButton::clicked, this, [this] { setRolledUp(!m_rolledUp); });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeWindow(); });

    window->installEventFilter(this);
    // Starts with the look of a default-made TbsSkinData. applyLook can be called again later with
    // another skin.
    applyLook(TbsSkinData());
}

void TbsBusinessSkinForm::buildSystemMenu()
{
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("bsSystemMenu"));
    QAction *restore = m_systemMenu->addAction(tr("Restore"));
    QAction *minimize = m_systemMenu->addAction(tr("Minimize"));
    QAction *maximize = m_systemMenu->addAction(tr("Maximize"));
    QAction *rollUp = m_systemMenu->addAction(tr("Roll up"));
    m_systemMenu->addSeparator();
    QAction *close = m_systemMenu->addAction(tr("Close"));
    // Runs each time just before the menu shows, reading the window's state at that moment.
    // Restore is enabled only when the window is maximised, minimised or rolled up. Maximise is
    // disabled once the window is maximised, and the roll item's text follows m_rolledUp.
    connect(m_systemMenu, &QMenu::aboutToShow, this, [=, this] {
        const bool changed = m_window->isMaximized() || m_window->isMinimized() || m_rolledUp;
        restore->setEnabled(changed);
        maximize->setEnabled(!m_window->isMaximized());
        rollUp->setText(m_rolledUp ? tr("Roll down") : tr("Roll up"));
    });
    connect(restore, &QAction::triggered, this, [this] {
        // Unrolling comes before the state change. That way the saved height is restored on the
        // normal window, not applied after it has been shown normal or maximised.
        setRolledUp(false);
        m_window->showNormal();
    });
    connect(minimize, &QAction::triggered, this, [this] { m_window->showMinimized(); });
    connect(maximize, &QAction::triggered, this, [this] {
        setRolledUp(false);
        m_window->showMaximized();
    });
    connect(rollUp, &QAction::triggered, this, [this] { setRolledUp(!m_rolledUp); });
    connect(close, &QAction::triggered, this, [this] { closeWindow(); });
}

void TbsBusinessSkinForm::applyLook(const TbsSkinData &skin)
{
    // Without skin the frame takes the platform's colours. No style sheet here: a style sheet
    // would stop the window's font from reaching its controls.
    const bool plain = skin.Empty();
    // A default-made QPalette holds the application's current palette.
    const QPalette platform;
    QPalette framePalette;
    QPalette barPalette;
    QFont captionFont = m_caption->font();
    // Without a skin, the look uses a 22-pixel bar, a 3-pixel border and a bold caption. The bar
    // background is the highlight colour adjusted until the highlighted-text glyphs reach the
    // contrast limit. With a skin, only the sizes and the glyph colour are taken, and background
    // filling stays off.
    if (plain) {
        m_captionHeight = 22;
        m_borderWidth = 3;
        m_glyphColor = platform.color(QPalette::HighlightedText);
        framePalette.setColor(QPalette::Window, platform.color(QPalette::Dark));
        barPalette.setColor(
            QPalette::Window, readableBehind(platform.color(QPalette::Highlight), m_glyphColor));
        barPalette.setColor(QPalette::WindowText, platform.color(QPalette::HighlightedText));
        captionFont.setBold(true);
    } else {
        m_captionHeight = skin.look().captionHeight;
        m_borderWidth = skin.look().borderWidth;
        m_glyphColor = skin.look().captionText;
    }
    setPalette(framePalette);
    setAutoFillBackground(plain);
    m_captionBar->setPalette(barPalette);
    m_captionBar->setAutoFillBackground(plain);
    m_caption->setFont(captionFont);
    // The border is the layout's margin, so the frame's own background shows there as the border.
    layout()->setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
    m_captionBar->setFixedHeight(m_captionHeight);
    // With the plain 22-pixel caption, buttons are 16 pixels and icons 12. A caption below 20
    // pixels still gets 14-pixel buttons.
    const int buttonSize = std::max(14, m_captionHeight - 6);
    for (QToolButton *button :
        { m_systemButton, m_minimizeButton, m_maximizeButton, m_rollUpButton, m_closeButton }) {
        button->setFixedSize(buttonSize, buttonSize);
        // Room for the button's own margins around its picture.
        button->setIconSize(QSize(buttonSize - 4, buttonSize - 4));
    }
    // This must come after the icon sizes are set, since updateGlyphs reads the size from the
    // close button.
    updateGlyphs();
}

void TbsBusinessSkinForm::updateGlyphs()
{
    // All buttons share one icon size, so the close button's size stands for all of them.
    const int size = m_closeButton->iconSize().width();
    const QIcon windowIcon = m_window->windowIcon();
    // The window's own icon is used when it has one, otherwise the drawn system-menu glyph.
    m_systemButton->setIcon(
        windowIcon.isNull() ? glyphIcon(Glyph::SystemMenu, m_glyphColor, size) : windowIcon);
    m_minimizeButton->setIcon(glyphIcon(Glyph::Minimize, m_glyphColor, size));
    // While the window is maximised, this button shows the restore glyph.
    m_maximizeButton->setIcon(
        glyphIcon(m_window->isMaximized() ? Glyph::Restore : Glyph::Maximize, m_glyphColor, size));
    m_rollUpButton->setIcon(
        glyphIcon(m_rolledUp ? Glyph::RollDown : Glyph::RollUp, m_glyphColor, size));
    m_rollUpButton->setToolTip(m_rolledUp ? tr("Roll down") : tr("Roll up"));
    m_closeButton->setIcon(glyphIcon(Glyph::Close, m_glyphColor, size));
}

void TbsBusinessSkinForm::setBorderIcons(BorderIcons icons)
{
    // The close button stays visible whatever the flags say. The flags are also read later by the
    // caption bar's double click.
    m_borderIcons = icons;
    m_systemButton->setVisible(icons.testFlag(biSystemMenu));
    m_minimizeButton->setVisible(icons.testFlag(biMinimize));
    m_maximizeButton->setVisible(icons.testFlag(biMaximize));
    m_rollUpButton->setVisible(icons.testFlag(biRollUp));
}

QSize TbsBusinessSkinForm::frameExtent() const
{
    // The size the frame adds around the client. With the plain look (border 3, caption 22) that
    // is 6 by 28.
    return { 2 * m_borderWidth, m_captionHeight + 2 * m_borderWidth };
}

void TbsBusinessSkinForm::setRolledUp(bool rolledUp)
{
    // Returning early on an unchanged state keeps m_unrolledHeight from being overwritten with the
    // rolled-up height.
    if (rolledUp == m_rolledUp)
        return;
    if (rolledUp) {
        // The window leaves the maximised state first, so the height saved is its normal height
        // and the resize below can take effect.
        if (m_window->isMaximized())
            m_window->showNormal();
        m_unrolledHeight = m_window->height();
        m_rolledUp = true;
        m_client->hide();
        // The window's minimum height follows its layout: let it shrink before resizing.
        layout()->activate();
        if (QLayout *outer = m_window->layout())
            outer->activate();
        // The rolled-up window is only caption plus top and bottom border, for example 22 + 2 * 3
        // = 28 pixels high, at its current width.
        m_window->resize(m_window->width(), m_captionHeight + 2 * m_borderWidth);
    } else {
        m_rolledUp = false;
        m_client->show();
        layout()->activate();
        if (QLayout *outer = m_window->layout())
            outer->activate();
        // Restores the height saved when rolling up. The width stays as it is now.
        m_window->resize(m_window->width(), m_unrolledHeight);
    }
    updateGlyphs();
}

void TbsBusinessSkinForm::toggleMaximized()
{
    // Unrolls first so the maximise or restore acts on the full-height window.
    setRolledUp(false);
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void TbsBusinessSkinForm::closeWindow()
{
    // A dialog is rejected, which hides it and sets its result to Rejected. Any other window is
    // simply closed.
    if (auto *dialog = qobject_cast<QDialog *>(m_window))
        dialog->reject();
    else
        m_window->close();
}

bool TbsBusinessSkinForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the watched window's title, icon and state changes are handled. Every event is then
    // passed to the base filter, which does not stop it.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            m_caption->setText(m_window->windowTitle());
            break;
        case QEvent::WindowIconChange:
        // A state change swaps the maximise and restore glyphs. An icon change refreshes the
        // system button.
        case QEvent::WindowStateChange:
            updateGlyphs();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
