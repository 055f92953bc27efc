/* Render Layers to Window: one graphics window per instance, showing the layers of the last event
 * through a scene renderer, with the window's showed-window and requested-frame triggers. */
#ifndef ZEL_NODE_LAYER_RENDER_WINDOW_H
#define ZEL_NODE_LAYER_RENDER_WINDOW_H

#include "node/node_class.h"

#include "type/enumerations.h"
#include "type/list/list.h"
#include "type/rendered_layers.h"
#include "type/window_reference.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the window (waits for the main thread); the scene renderer exists when it returns. */
void *zel_layer_render_window__nodeInstanceInit(void);
void zel_layer_render_window__nodeInstanceTriggerStart(void **instance, void (*showedWindow)(ZelWindowReference),
													   void (*requestedFrame)(ZelReal));
void zel_layer_render_window__nodeInstanceEvent(void **instance, ZelList_ZelLayer layers, ZelMultisample multisampling,
												ZelList_ZelWindowProperty setWindowProperties,
												bool setWindowPropertiesEvent,
												void (*showedWindow)(ZelWindowReference),
												void (*requestedFrame)(ZelReal), ZelRenderedLayers *renderedLayers);
/* Returns once the window's frame clock has stopped. */
void zel_layer_render_window__nodeInstanceTriggerStop(void **instance);
void zel_layer_render_window__nodeInstanceFini(void **instance);

extern char *zel_layer_render_window__moduleDetails;

#ifdef __cplusplus
}
#endif

#endif
