#pragma once

#include <QUrl>
#include <functional>

// Opens addresses from data (the catalogue, the policy) in the user's browser or mail program;
// only https and mailto addresses are ever handed on.
namespace ExternalLinks {

bool isOpenable(const QUrl& url);
// False when the address is refused or could not be opened.
bool open(const QUrl& url);
// Tests replace what receives the address; null restores the desktop's.
void setOpener(std::function<bool(const QUrl&)> opener);

} // namespace ExternalLinks
