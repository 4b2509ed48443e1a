// Names, version and identifiers of the filter, shared by the module's
// resources, its About box and its registry entry.
#pragma once

#define QUILLANTRIX_PRODUCT_NAME "Quillantrix"
#define QUILLANTRIX_VERSION_TEXT "v1.2.0"
#define QUILLANTRIX_MENU_NAME QUILLANTRIX_PRODUCT_NAME " " QUILLANTRIX_VERSION_TEXT "..."
#define QUILLANTRIX_ABOUT_TEXT QUILLANTRIX_PRODUCT_NAME " " QUILLANTRIX_VERSION_TEXT
#define QUILLANTRIX_WEB_ADDRESS "https://quillantrix.example.org"
#define QUILLANTRIX_UNIQUE_ID "b946c8cd-8356-4aad-ab0e-8230ea5a36e1"
#define QUILLANTRIX_ENABLE_EXPRESSION                                                   \
    "in (PSHOP_ImageMode, RGBMode, GrayScaleMode,RGB48Mode, Gray16Mode) "               \
    "||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32"

// Resource numbers of the property list and the scripting terminology.
#define QUILLANTRIX_PIPL_ID 16000
#define QUILLANTRIX_TERMINOLOGY_ID 16000
