// The colours and shape of one skin, as its "skin.ini" describes them: section [Colors] holds one
// "#rrggbb" value per colour below (all required), [Frame] ButtonStyle (flat, gradient, glass,
// bevel), CaptionStyle (flat, horizontal, vertical), Radius, CaptionHeight and BorderWidth, and
// [Fonts] Caption, CaptionSize (pixels) and CaptionBold.
#pragma once

#include <QColor>
#include <QString>

struct TbsSkinLook
{
    enum class ButtonStyle { Flat, Gradient, Glass, Bevel };
    enum class CaptionStyle { Flat, Horizontal, Vertical };

    QString name;

    QColor window; // window and page background
    QColor windowText; // labels, check boxes, radio buttons
    QColor panel; // panels
    QColor face; // buttons, tabs, headers, navigator
    QColor faceLight; // top of a raised face
    QColor faceShadow; // bottom of a raised face
    QColor buttonText;
    QColor edit; // edits, memo, lists, grid
    QColor editText;
    QColor altRow; // every other grid row
    QColor grid; // grid lines
    QColor highlight; // selection
    QColor highlightText;
    QColor caption; // caption bar, start of its gradient
    QColor captionEnd; // caption bar, end of its gradient
    QColor captionText;
    QColor border; // control borders
    QColor frame; // the window's frame around the client area
    QColor disabledText;

    ButtonStyle buttonStyle = ButtonStyle::Gradient;
    CaptionStyle captionStyle = CaptionStyle::Horizontal;
    int radius = 3;
    int captionHeight = 24;
    int borderWidth = 4;
    QString captionFont;
    int captionSize = 13; // pixels
    bool captionBold = true;
};
