/*
 * Defines the single process-wide record the header declares.
 */
#include "platform/AppState.h"

AppStateRecord AppState;
