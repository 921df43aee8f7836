/*
 * app() builds its single AppState on first use and shares it.
 */
#include "startup/appstate.h"

namespace zettors
{

AppState &app()
{
    static AppState state;
    return state;
}

} // namespace zettors
