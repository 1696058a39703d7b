/*
 * Defines the destructor out of line, with default member-by-member cleanup.
 */
#include "ClipboardStore.h"

ClipboardStore::~ClipboardStore() = default;
