#pragma once

// Qt reads text in the locale's encoding as UTF-8 whatever that encoding
// is; where the locale is not UTF-8 (none set, as in cron, ssh or a bare
// root, or LC_ALL=C), Qt switches the character type to UTF-8 and says so
// in four lines at every start. Called before the application object, this
// makes the same switch to "C.UTF-8" silently, leaving every other part of
// the locale as it was.
void UseUtf8Locale();
