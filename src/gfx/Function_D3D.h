// The legacy 3D built-ins of older games (d3d_*): state, primitives and
// shapes (gfx/D3DPrimitive.h), projections and transforms (gfx/Graphics_3D.h)
// and models (gfx/Model3D.h). Each reads its arguments by position and calls
// its back end; the argument count is not checked. Their registration order
// is in gfx/Function_3D.cpp. Game thread only.
#pragma once

struct RValue;
struct CInstance;

#define D3D_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

D3D_BUILTIN(F_D3DStart);
D3D_BUILTIN(F_D3DEnd);
D3D_BUILTIN(F_D3DSetPerspective);
D3D_BUILTIN(F_D3DSetHidden);
D3D_BUILTIN(F_D3DSetDepth);
D3D_BUILTIN(F_D3DSetShading);
D3D_BUILTIN(F_D3DSetFog);
D3D_BUILTIN(F_D3DSetCulling);
D3D_BUILTIN(F_D3DSetZWriteEnable);
D3D_BUILTIN(F_D3DPrimitiveBegin);
D3D_BUILTIN(F_D3DPrimitiveBeginTexture);
D3D_BUILTIN(F_D3DPrimitiveEnd);
D3D_BUILTIN(F_D3DVertex);
D3D_BUILTIN(F_D3DVertexColour);
D3D_BUILTIN(F_D3DVertexTexture);
D3D_BUILTIN(F_D3DVertexTextureColour);
D3D_BUILTIN(F_D3DVertexNormal);
D3D_BUILTIN(F_D3DVertexNormalColour);
D3D_BUILTIN(F_D3DVertexNormalTexture);
D3D_BUILTIN(F_D3DVertexNormalTextureColour);
D3D_BUILTIN(F_D3DDrawBlock);
D3D_BUILTIN(F_D3DDrawCylinder);
D3D_BUILTIN(F_D3DDrawCone);
D3D_BUILTIN(F_D3DDrawEllipsoid);
D3D_BUILTIN(F_D3DDrawWall);
D3D_BUILTIN(F_D3DDrawFloor);
D3D_BUILTIN(F_D3DSetProjection);
D3D_BUILTIN(F_D3DSetProjectionExt);
D3D_BUILTIN(F_D3DSetProjectionOrtho);
D3D_BUILTIN(F_D3DSetProjectionPerspective);
D3D_BUILTIN(F_D3DTransformSetIdentity);
D3D_BUILTIN(F_D3DTransformSetTranslation);
D3D_BUILTIN(F_D3DTransformSetScaling);
D3D_BUILTIN(F_D3DTransformSetRotationX);
D3D_BUILTIN(F_D3DTransformSetRotationY);
D3D_BUILTIN(F_D3DTransformSetRotationZ);
D3D_BUILTIN(F_D3DTransformSetRotationAxis);
D3D_BUILTIN(F_D3DTransformAddTranslation);
D3D_BUILTIN(F_D3DTransformAddScaling);
D3D_BUILTIN(F_D3DTransformAddRotationX);
D3D_BUILTIN(F_D3DTransformAddRotationY);
D3D_BUILTIN(F_D3DTransformAddRotationZ);
D3D_BUILTIN(F_D3DTransformAddRotationAxis);
D3D_BUILTIN(F_D3DTransformStackClear);
D3D_BUILTIN(F_D3DTransformStackEmpty);
D3D_BUILTIN(F_D3DTransformStackPush);
D3D_BUILTIN(F_D3DTransformStackPop);
D3D_BUILTIN(F_D3DTransformStackTop);
D3D_BUILTIN(F_D3DTransformStackDiscard);
D3D_BUILTIN(F_D3DTransformVertex);
D3D_BUILTIN(F_D3DModelCreate);
D3D_BUILTIN(F_D3DModelDestroy);
D3D_BUILTIN(F_D3DModelClear);
D3D_BUILTIN(F_D3DModelLoad);
D3D_BUILTIN(F_D3DModelSave);
D3D_BUILTIN(F_D3DModelDraw);
D3D_BUILTIN(F_D3DModelPrimitiveBegin);
D3D_BUILTIN(F_D3DModelPrimitiveEnd);
D3D_BUILTIN(F_D3DModelVertex);
D3D_BUILTIN(F_D3DModelVertexColour);
D3D_BUILTIN(F_D3DModelVertexTexture);
D3D_BUILTIN(F_D3DModelVertexTextureColour);
D3D_BUILTIN(F_D3DModelVertexNormal);
D3D_BUILTIN(F_D3DModelVertexNormalColour);
D3D_BUILTIN(F_D3DModelVertexNormalTexture);
D3D_BUILTIN(F_D3DModelVertexNormalTextureColour);
D3D_BUILTIN(F_D3DModelBlock);
D3D_BUILTIN(F_D3DModelCylinder);
D3D_BUILTIN(F_D3DModelCone);
D3D_BUILTIN(F_D3DModelEllipsoid);
D3D_BUILTIN(F_D3DModelWall);
D3D_BUILTIN(F_D3DModelFloor);

#undef D3D_BUILTIN
