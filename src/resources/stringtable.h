#pragma once

#include <QString>

namespace zettors
{

// The program's numbered texts. Where a text exists in two languages it has
// two numbers: the even one Chinese, the odd one English (106/107, 108/109,
// 110/111, 112/113). 103 and 104 are the connection-string templates, 105 the
// proverb list ("English#Chinese" lines), 114 the maker lines. Lines are
// separated by CR LF. Unknown numbers give empty text.
QString resourceString(int id);

// Where donations go; shown by the options dialog's Donate link.
QString donationAccount();
QString donationSite();

} // namespace zettors
