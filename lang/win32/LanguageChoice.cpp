/*
 * Picks the start-up language index from the user's default language ID.
 */
#include "lang/win32/LanguageChoice.h"

#include <windows.h>

LanguageIndex DefaultLanguageIndex() {
    return DefaultLanguageIndex(GetUserDefaultLangID());
}
