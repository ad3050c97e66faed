#pragma once
// Whether a widget value set from code runs the widget's change action. Every setter of a
// widget value takes one and has no default, so each call says whether it acts as the user
// would (`Yes`) or only shows a value (`No`), and a screen cannot start an action by
// accident while it merely shows a stored value.

namespace pacelink::widgets {

enum class Notify { No, Yes };

}  // namespace pacelink::widgets
