/*
 * Holds the skin names in one function-local static list. It is built on the first call and
 * returned by reference, so every caller shares the same list in the same order.
 */
#include "skin/SkinNames.h"

const QStringList &skinNames()
{
    // The list is initialised once, and C++ makes that first initialisation safe even if several
    // threads call at once. Its 54 entries are in alphabetical order without regard to letter
    // case. Each keeps its exact spelling, punctuation included, because it also names a folder.
    static const QStringList names = {
        QStringLiteral("Animate"),     QStringLiteral("Animate2"),     QStringLiteral("Autumn"),
        QStringLiteral("BlueMorph"),   QStringLiteral("BYStyle"),      QStringLiteral("Circuit"),
        QStringLiteral("Circuit2"),    QStringLiteral("Clouds"),       QStringLiteral("copper_desk_2"),
        QStringLiteral("Corner"),      QStringLiteral("corona!"),      QStringLiteral("E-Mergency"),
        QStringLiteral("ecliptic"),    QStringLiteral("ExOS"),         QStringLiteral("ExOS2"),
        QStringLiteral("futuraIII"),   QStringLiteral("Gradic"),       QStringLiteral("GrayZone"),
        QStringLiteral("Hang_On"),     QStringLiteral("Illumination"), QStringLiteral("Ketix"),
        QStringLiteral("Kromo"),       QStringLiteral("Kromo2"),       QStringLiteral("Lagoon"),
        QStringLiteral("Lime"),        QStringLiteral("LusterLine"),   QStringLiteral("LusterLine2"),
        QStringLiteral("Metal"),       QStringLiteral("MetalGreen"),   QStringLiteral("MetalX"),
        QStringLiteral("Modern"),      QStringLiteral("mosphere"),     QStringLiteral("newtek"),
        QStringLiteral("OfficeXP"),    QStringLiteral("Orange"),       QStringLiteral("QuOS"),
        QStringLiteral("Secret"),      QStringLiteral("Sport"),        QStringLiteral("Sport2"),
        QStringLiteral("sputnik"),     QStringLiteral("SymbiOS"),      QStringLiteral("Techno"),
        QStringLiteral("Vox"),         QStringLiteral("WBManiaIV"),    QStringLiteral("Win9X"),
        QStringLiteral("Win9X16"),     QStringLiteral("WinAqua"),      QStringLiteral("WinX"),
        QStringLiteral("WinXPBlue"),   QStringLiteral("WinXPGreen"),   QStringLiteral("WinXPSteel"),
        QStringLiteral("Wistler"),     QStringLiteral("x-pulse"),      QStringLiteral("XSystem"),
    };
    // The reference stays valid for the rest of the program.
    return names;
}
