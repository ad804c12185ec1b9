// The viewer: its classes declared, for headers that only name them (pointers, references, owned pointers of
// members defined out of line). Include the class's own header to use it.
#pragma once

namespace ht {

struct TFloatBounds;
struct TFloatBoundsInput;
class THtBalloonHint;
class THtClipboard;
struct THtFindOptions;
class THtFloatForm;
class THtFloatWindow;
class THtLazyInetClient;
class THtPanel;
struct THtPanelAnimationState;
struct TViewerRequestContext;

}  // namespace ht
