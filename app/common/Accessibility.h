#pragma once

namespace lorvik {

// The program's own accessible interfaces, where Qt's would announce a control as something else:
// - the main window and the capture preview are windows named by their captions (Qt takes a plain
//   top-level widget for a panel);
// - a checkable push button in an exclusive button group is one radio button of that group, checked
//   while it is the chosen one (Qt announces a check box). Such a button must be made checkable before
//   anything else is done to it: an interface, once made, stays with its object.
// Installed once for the whole run; the main window calls it with its class name before it builds
// its controls.
void installAccessibleInterfaces(const char *windowClass);

} // namespace lorvik
