// The skinned label: like the framework's labels it sizes itself to its text, again whenever the
// font or the skin's style changes, so that a text placed before the skin loaded is never cut.
#pragma once

#include <QLabel>

class TbsSkinStdLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TbsSkinStdLabel(const QString &text, QWidget *parent = nullptr);

    // Sets the text and fits the label to it.
    void setCaption(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
};
