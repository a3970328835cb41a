// The font built-ins of the Resource family: queries, fonts added from files
// and sprites, replacing and deleting fonts. Game thread only.
#pragma once

// Declares the script-callable font functions, which share one calling form: a result slot, two
// instances, an argument count and the argument array. Since the signature is the same throughout,
// a declaration does not show how many arguments its built-in expects. The forward declarations
// are enough here because the types appear only behind pointers; code that reads a value or an
// instance needs their full definitions.
struct RValue;
struct CInstance;

void InitFontFunctions();

// The answer goes back through result, as the functions return void; argc gives the number of
// entries in args.
void F_FontName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetFontName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetBold(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetItalic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAddSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontAddSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontReplaceSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
