// The legacy 3D built-ins of older games (d3d_*): state, primitives and
// shapes (gfx/D3DPrimitive.h), projections and transforms (gpu/Graphics_3D.h)
// and models (gfx/Model3D.h). Each reads its arguments by position and calls
// its back end; the argument count is not checked. Their registration order
// is in gfx/Function_3D.cpp. Game thread only.
#pragma once

#include "core/Builtin.h"

// Declares the script entry points for fixed-style 3D drawing, all with the one built-in
// signature, so that another file can put them in its function table. The immediate group opens a
// primitive, takes one vertex per call and closes it; the model group repeats those calls with a
// model index in front and adds create, load, save and draw. State setters, projections and
// transforms act on what the back ends hold, not on anything declared here.
BUILTIN(F_D3DStart);
BUILTIN(F_D3DEnd);
BUILTIN(F_D3DSetPerspective);
BUILTIN(F_D3DSetHidden);
BUILTIN(F_D3DSetDepth);
BUILTIN(F_D3DSetShading);
BUILTIN(F_D3DSetFog);
BUILTIN(F_D3DSetCulling);
BUILTIN(F_D3DSetZWriteEnable);
BUILTIN(F_D3DPrimitiveBegin);
BUILTIN(F_D3DPrimitiveBeginTexture);
BUILTIN(F_D3DPrimitiveEnd);
BUILTIN(F_D3DVertex);
BUILTIN(F_D3DVertexColour);
BUILTIN(F_D3DVertexTexture);
BUILTIN(F_D3DVertexTextureColour);
BUILTIN(F_D3DVertexNormal);
BUILTIN(F_D3DVertexNormalColour);
BUILTIN(F_D3DVertexNormalTexture);
BUILTIN(F_D3DVertexNormalTextureColour);
BUILTIN(F_D3DDrawBlock);
BUILTIN(F_D3DDrawCylinder);
BUILTIN(F_D3DDrawCone);
BUILTIN(F_D3DDrawEllipsoid);
BUILTIN(F_D3DDrawWall);
BUILTIN(F_D3DDrawFloor);
BUILTIN(F_D3DSetProjection);
BUILTIN(F_D3DSetProjectionExt);
BUILTIN(F_D3DSetProjectionOrtho);
BUILTIN(F_D3DSetProjectionPerspective);
// The transform built-ins come in a Set and an Add family with matching arguments, followed by the
// stack operations.
BUILTIN(F_D3DTransformSetIdentity);
BUILTIN(F_D3DTransformSetTranslation);
BUILTIN(F_D3DTransformSetScaling);
BUILTIN(F_D3DTransformSetRotationX);
BUILTIN(F_D3DTransformSetRotationY);
BUILTIN(F_D3DTransformSetRotationZ);
BUILTIN(F_D3DTransformSetRotationAxis);
BUILTIN(F_D3DTransformAddTranslation);
BUILTIN(F_D3DTransformAddScaling);
BUILTIN(F_D3DTransformAddRotationX);
BUILTIN(F_D3DTransformAddRotationY);
BUILTIN(F_D3DTransformAddRotationZ);
BUILTIN(F_D3DTransformAddRotationAxis);
BUILTIN(F_D3DTransformStackClear);
BUILTIN(F_D3DTransformStackEmpty);
BUILTIN(F_D3DTransformStackPush);
BUILTIN(F_D3DTransformStackPop);
BUILTIN(F_D3DTransformStackTop);
BUILTIN(F_D3DTransformStackDiscard);
BUILTIN(F_D3DTransformVertex);
// Hands the script the index that the other model built-ins expect as their first argument.
BUILTIN(F_D3DModelCreate);
BUILTIN(F_D3DModelDestroy);
BUILTIN(F_D3DModelClear);
// Takes an index and a file name, and writes no result when the file cannot be found.
BUILTIN(F_D3DModelLoad);
BUILTIN(F_D3DModelSave);
BUILTIN(F_D3DModelDraw);
BUILTIN(F_D3DModelPrimitiveBegin);
BUILTIN(F_D3DModelPrimitiveEnd);
BUILTIN(F_D3DModelVertex);
BUILTIN(F_D3DModelVertexColour);
BUILTIN(F_D3DModelVertexTexture);
BUILTIN(F_D3DModelVertexTextureColour);
BUILTIN(F_D3DModelVertexNormal);
BUILTIN(F_D3DModelVertexNormalColour);
BUILTIN(F_D3DModelVertexNormalTexture);
BUILTIN(F_D3DModelVertexNormalTextureColour);
BUILTIN(F_D3DModelBlock);
BUILTIN(F_D3DModelCylinder);
BUILTIN(F_D3DModelCone);
BUILTIN(F_D3DModelEllipsoid);
BUILTIN(F_D3DModelWall);
BUILTIN(F_D3DModelFloor);
