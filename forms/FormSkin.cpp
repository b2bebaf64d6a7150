/*
 * Gets the skin file name by loading the skin settings into a throwaway TCalendar.
 */
#include "forms/FormSkin.h"

#include "core/CalendarClass.h"

QString skinFileFromSettings()
{
    TCalendar calendar;
    calendar.LoadSkinSettings();
    return calendar.SkinFile;
}
