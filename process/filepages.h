#pragma once
// The pages of mapped files that the process has read and no longer needs.

namespace pelk {

// Releases the process's hold on the pages it has read from mapped files it does not write:
// the libraries' code and data the start-up ran through once, the launcher's font files and
// the like. Each page comes back from the file, unchanged, as soon as it is touched again, so the
// resident set holds only what is used from then on; the system keeps the pages in its page
// cache. A mapping that holds a page of its own (a copy made by a write, such as a library's
// relocated data) is left as it is, as is anything writable or anonymous. Where the system
// offers no way to do this, it does nothing.
void releaseFilePages();

}  // namespace pelk
