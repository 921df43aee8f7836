/*
 * Chooses the box by isHidden(), which stays false when only the parent window is hidden.
 */
#include "widgets/maincontrols.h"

#include "widgets/recordtextbox.h"

namespace zettors
{

RecordTextBox *MainControls::txtTarget() const
{
    return txtShowNoWrap->isHidden() ? txtShowWrap : txtShowNoWrap;
}

} // namespace zettors
