// The text, font and texture built-ins of the Graphic family: the textures
// and texture coordinates behind sprites, backgrounds and fonts, texture
// queries and sampler switches, the font and alignments of text, measuring
// text (drawing it: draw/Function_Text_Draw.h). A texture value is a texture
// index or a page entry the runner handed out (a pointer value); a number
// that is neither is never read as a page entry. The measuring forms take
// strings. Registered by the Graphic family's table (host/Function_Graphic.h).
// Game thread only.
#pragma once

struct RValue;
struct CInstance;

void F_SpriteGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolationExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetBlending(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeatExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TexturePreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetPriority(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGlobalScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetFont(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetHAlign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetVAlign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidthExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeightExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
