// The layer built-ins: layers, their properties and instances, background
// elements and sprite elements. They act on the room chosen by
// Layer_TargetRoom (a template of the room table) or else on the current
// room; a layer argument is a layer name (text) or a layer id.
#pragma once

// Registers the family; the last family of the registration sequence.
void InitLayerFunctions();
