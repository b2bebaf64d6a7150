/*
 * Keeps the label fitted to its plain text. Setting text refits it, and so does any later font or
 * style change.
 */
#include "skin/SkinStdLabel.h"

#include <QEvent>

TbsSkinStdLabel::TbsSkinStdLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    adjustSize();
}

void TbsSkinStdLabel::setCaption(const QString &text)
{
    setText(text);
    adjustSize();
}

void TbsSkinStdLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        adjustSize();
}
