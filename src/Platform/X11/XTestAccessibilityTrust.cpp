/*
 * Answers by checking for the XTest extension; the prompt argument is ignored.
 */
#include "Platform/X11/XTestAccessibilityTrust.h"

#include "Platform/X11/X11Connection.h"

#include <xcb/xtest.h>

bool XTestAccessibilityTrust::isTrusted(bool) const {
    return X11Connection::hasExtension(&xcb_test_id);
}
