/*
 * Gives a menu and its submenus a proxy of the platform style that fixes item heights, plus a
 * 14-pixel Arial font. Each menu gets a style object of its own.
 */
#include "skin/PlainPopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// The platform style, with every menu item (separators apart) 20 pixels high.
class PlainMenuStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override
    {
        QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem) {
            const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            // A failed cast, or a separator, keeps the size the platform style gave.
            if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
                out.setHeight(20);
        }
        return out;
    }
};

} // namespace

void applyPlainPopupMenuLook(QMenu *menu)
{
    auto *style = new PlainMenuStyle;
    // The menu parents the style so that it is deleted with it, because QWidget::setStyle does not
    // take ownership.
    style->setParent(menu);
    menu->setStyle(style);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    menu->setFont(font);
    for (QAction *action : menu->actions()) {
        // Each submenu gets its own style object through the recursion. Submenus added later keep
        // the platform look.
        if (QMenu *sub = action->menu())
            applyPlainPopupMenuLook(sub);
    }
}
