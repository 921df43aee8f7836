#pragma once

// Setting up a search in the real main window as the user does: the
// full-text entry of the field menu, then the keyword in the search box.
// Neither may start a search by itself, so the box's signals are held.

#include "browse/titlelist_ui.h"
#include "browse/titlequery.h"
#include "ui/frmmain.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalBlocker>

namespace zettors::bench
{

inline void chooseFullText(frmMain &window, TitleList &list, bool fullText)
{
    const QSignalBlocker quiet(window.txtKey);
    list.mnu_AvailFields.at(2)->setChecked(fullText);
}

// Types the keyword into the search box; the store query it stands for.
inline TitleQuery typeKeyword(frmMain &window, TitleList &list, const QString &text)
{
    {
        const QSignalBlocker quiet(window.txtKey);
        window.txtKey->setText(text);
    }
    TitleQuery query;
    query.columns = searchedColumns(list.fields());
    query.keyword = searchKeyword(text);
    return query;
}

} // namespace zettors::bench
