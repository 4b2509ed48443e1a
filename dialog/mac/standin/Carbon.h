// Our own declarations of exactly the Carbon and Core Foundation calls,
// types and constants the macOS dialog layer uses, with the names and
// parameter types the platform documents. On a Mac the layer includes the
// platform's framework instead (dialog/mac/carbon_api.h); here these are
// implemented by the headless stand-in in this folder, which tests drive
// through carbon_standin_control.h.
//
// Only what the layer calls is declared. Structures list the fields the
// layer reads or writes; their layout is the stand-in's own.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// --- Basic types ---
typedef unsigned char UInt8;
// The widths match the platform's, so OSErr is 16 bits and OSStatus is 32 bits; the error
// constants below fit both.
typedef short SInt16;
typedef unsigned short UInt16;
typedef int SInt32;
typedef unsigned int UInt32;
typedef long CFIndex;
// Boolean is a byte, not bool, so callers test it with != 0 instead of comparing it with true.
typedef unsigned char Boolean;
typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef FourCharCode ResType;
typedef FourCharCode DescType;
typedef UInt32 ItemCount;
typedef unsigned long ByteCount;
typedef long Size;
typedef UInt32 OptionBits;
typedef UInt16 UniChar;
// A Pascal string: the first byte is the length and the characters follow with no terminator, as
// DebugStr reads it.
typedef const unsigned char* ConstStr255Param;

// The field order is top, left, bottom, right, not x/y/width/height; the width is right minus
// left.
struct Rect {
    short top;
    short left;
    short bottom;
    short right;
};

// The vertical coordinate comes first, unlike the usual x, y order.
struct Point {
    short v;
    short h;
};

// Status codes are negative and noErr is zero, so any nonzero result is a failure.
enum {
    noErr = 0,
    paramErr = -50,
    fnfErr = -43,
    memFullErr = -108,
    userCanceledErr = -128,
    errAECoercionFail = -1700,
    eventNotHandledErr = -9874,
    eventInternalErr = -9868
};

// --- Core Foundation ---
typedef const void* CFTypeRef;
// Core Foundation references are opaque pointers; CFRelease takes CFTypeRef, so any of them can be
// passed to it.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFBundle* CFBundleRef;
typedef UInt32 CFStringEncoding;

enum { kCFStringEncodingMacRoman = 0, kCFStringEncodingUTF8 = 0x08000100 };

// A null allocator means the default allocator in every Create call.
#define kCFAllocatorDefault ((CFAllocatorRef)0)

CFStringRef __CFStringMakeConstantString(const char* cStr);
// The empty literals on each side make the macro compile only with a string literal argument,
// never with a runtime char pointer.
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

void CFRelease(CFTypeRef cf);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format,
                                     ...);
CFIndex CFStringGetLength(CFStringRef theString);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
CFBundleRef CFBundleGetMainBundle(void);
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName);
// Looks up key in the main bundle's default strings table and falls back to the key itself; the
// comment argument is discarded, and the returned string is a copy the caller must release.
#define CFCopyLocalizedString(key, comment) \
    CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), (CFStringRef)0)

// --- Debugging ---
void DebugStr(ConstStr255Param debuggerMsg);

// --- Windows, nibs, drawing ---
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueIBNibRef* IBNibRef;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef UInt16 WindowRegionCode;
typedef UInt32 WindowPositionMethod;
typedef UInt32 WindowConstrainOptions;

enum { kWindowStructureRgn = 32, kWindowContentRgn = 33 };
enum { kWindowCenterOnMainScreen = 1 };
// Separate bits that can be or-ed together into the options of ConstrainWindowToScreen.
enum { kWindowConstrainMayResize = 1u << 0, kWindowConstrainMoveRegardlessOfFit = 1u << 1 };

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef inBundle, CFStringRef inNibName, IBNibRef* outNibRef);
OSStatus CreateWindowFromNib(IBNibRef inNibRef, CFStringRef inName, WindowRef* outWindow);
void DisposeNibReference(IBNibRef inNibRef);
void ShowWindow(WindowRef window);
void DisposeWindow(WindowRef window);
OSStatus RunAppModalLoopForWindow(WindowRef inWindow);
OSStatus QuitAppModalLoopForWindow(WindowRef inWindow);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
OSStatus ConstrainWindowToScreen(WindowRef inWindowRef, WindowRegionCode inRegionCode,
                                 WindowConstrainOptions inOptions, const Rect* inScreenRect,
                                 Rect* outStructure);
OSStatus RepositionWindow(WindowRef window, WindowRef parentWindow, WindowPositionMethod method);

CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
void EraseRect(const Rect* r);
void InitCursor(void);

// --- Controls ---
typedef struct OpaqueControlRef* ControlRef;
typedef SInt16 ControlPartCode;
// Both UPP typedefs are plain function pointer types, so a routine can be passed where a UPP is
// expected.
typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;

// A control is found in its window by the signature and id pair together, through GetControlByID.
struct ControlID {
    OSType signature;
    SInt32 id;
};

enum { kControlEntireControl = 0 };
enum {
    kControlEditTextCFStringTag = 0x63667374,    // 'cfst'
    kControlStaticTextCFStringTag = 0x63667374  // 'cfst'
};

OSStatus GetControlByID(WindowRef inWindow, const ControlID* inID, ControlRef* outControl);
void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum);
void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum);
void SetControl32BitValue(ControlRef theControl, SInt32 newValue);
SInt32 GetControl32BitValue(ControlRef theControl);
// inSize is the byte count of the data behind inData; for the CFString tags that is the size of a
// CFStringRef, not the text length.
OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inSize,
                     const void* inData);
OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize,
                     void* inBuffer, Size* outActualSize);
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
WindowRef GetControlOwner(ControlRef inControl);
ControlActionUPP NewControlActionUPP(ControlActionProcPtr userRoutine);
void SetControlAction(ControlRef theControl, ControlActionUPP actionProc);

// --- Carbon events ---
typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef UInt32 EventParamName;
typedef UInt32 EventParamType;
// A handler returns eventNotHandledErr to let the event continue down the chain, or calls
// CallNextEventHandler itself.
typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;

// A handler receives only the events whose class and kind both match one entry of its list.
struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

struct HICommand {
    UInt32 attributes;
    UInt32 commandID;
};

enum {
    kEventClassMouse = 0x6d6f7573,      // 'mous'
    kEventClassTextInput = 0x74657874,  // 'text'
    kEventClassWindow = 0x77696e64,     // 'wind'
    kEventClassCommand = 0x636d6473     // 'cmds'
};
enum { kEventMouseDown = 1, kEventMouseDragged = 6, kEventMouseWheelMoved = 10 };
enum { kEventTextInputUnicodeForKeyEvent = 2 };
enum { kEventWindowBoundsChanging = 26, kEventWindowBoundsChanged = 27 };
enum { kEventCommandProcess = 1 };
// Bit flags that can be combined, read from the attributes parameter of the bounds events.
enum {
    kWindowBoundsChangeUserDrag = 1u << 0,
    kWindowBoundsChangeUserResize = 1u << 1,
    kWindowBoundsChangeSizeChanged = 1u << 2,
    kWindowBoundsChangeOriginChanged = 1u << 3
};

enum {
    kEventParamDirectObject = 0x2d2d2d2d,       // '----'
    kEventParamMouseLocation = 0x6d6c6f63,      // 'mloc'
    kEventParamMouseWheelDelta = 0x6d77646c,    // 'mwdl'
    kEventParamAttributes = 0x61747472,         // 'attr'
    kEventParamPreviousBounds = 0x70726374,     // 'prct'
    kEventParamCurrentBounds = 0x63726374,      // 'crct'
    kEventParamTextInputSendText = 0x74737478   // 'tstx'
};
enum {
    typeHICommand = 0x68636d64,    // 'hcmd'
    typeQDPoint = 0x51447074,      // 'QDpt'
    typeQDRectangle = 0x71647274,  // 'qdrt'
    typeSInt32 = 0x6c6f6e67,       // 'long'
    typeUInt32 = 0x6d61676e,       // 'magn'
    typeUnicodeText = 0x75747874   // 'utxt'
};

enum {
    kHICommandOK = 0x6f6b2020,      // 'ok  '
    kHICommandCancel = 0x6e6f7421,  // 'not!'
    kHICommandClose = 0x636c6f73    // 'clos'
};

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine);
EventTargetRef GetWindowEventTarget(WindowRef inWindow);
EventTargetRef GetControlEventTarget(ControlRef inControl);
OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                             const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef);
// Each macro resolves the window or control to its event target first; a null target then makes
// InstallEventHandler fail with paramErr.
#define InstallWindowEventHandler(w, h, n, l, u, r) InstallEventHandler(GetWindowEventTarget(w), (h), (n), (l), (u), (r))
#define InstallControlEventHandler(c, h, n, l, u, r) \
    InstallEventHandler(GetControlEventTarget(c), (h), (n), (l), (u), (r))
// Valid only on a real array: an array of three specs gives 24 / 8 = 3, while a pointer would give
// a wrong count.
#define GetEventTypeCount(t) ((ItemCount)(sizeof(t) / sizeof(EventTypeSpec)))
UInt32 GetEventClass(EventRef inEvent);
UInt32 GetEventKind(EventRef inEvent);
// inBufferSize is the size of outData in bytes; outActualType and outActualSize may be null.
OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                           EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                           void* outData);
OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType, ByteCount inSize,
                           const void* inDataPtr);
OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent);

// --- Standard alerts ---
typedef struct OpaqueDialogPtr* DialogRef;
typedef SInt16 AlertType;
typedef SInt16 DialogItemIndex;
typedef struct OpaqueModalFilterUPP* ModalFilterUPP;

enum { kAlertNoteAlert = 1 };
enum { kStdCFStringAlertVersionOne = 1 };

// Filled in by GetStandardAlertDefaultParams and then adjusted; the default button number starts
// at 1.
struct AlertStdCFStringAlertParamRec {
    UInt32 version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText;
    CFStringRef cancelText;
    CFStringRef otherText;
    SInt16 defaultButton;
    SInt16 cancelButton;
    SInt16 position;
    OptionBits flags;
};

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec* param, UInt32 version);
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// On return, outItemHit holds the number of the button that closed the alert.
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit);

// --- Apple event descriptors and the File Manager ---
typedef struct OpaqueAEDataStorageType* AEDataStorage;

// A descriptor pairs a type code with opaque data; AECoerceDesc to typeFSRef followed by
// AEGetDescData produces an FSRef.
struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef AEDesc AEDescList;

enum { typeFSRef = 0x66737266 };  // 'fsrf'

// Opaque storage that is copied by value; its 80 bytes are never read field by field.
struct FSRef {
    UInt8 hidden[80];
};

typedef UInt32 FSCatalogInfoBitmap;
// Tells FSSetCatalogInfo to write only the finderInfo field of the record.
enum { kFSCatInfoFinderInfo = 0x00000800 };

// What the Finder keeps for a file, stored in FSCatalogInfo.finderInfo.
struct FileInfo {
    // The fields total 4 + 4 + 2 + 4 + 2 = 16 bytes, matching finderInfo[16], so a FileInfo can be
    // copied into that array.
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};

struct FSCatalogInfo {
    UInt8 finderInfo[16];
    UInt8 extFinderInfo[16];
};

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result);
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize);
OSErr AEDisposeDesc(AEDesc* theAEDesc);

// Writes a NUL-terminated UTF-8 path into a buffer of pathBufferSize bytes.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize);
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSErr FSSetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo);

// --- Navigation Services ---
typedef struct __NavDialog* NavDialogRef;
typedef SInt32 NavEventCallbackMessage;
typedef UInt32 NavUserAction;
typedef struct OpaqueNavTypeListHandle* NavTypeListHandle;
typedef struct OpaqueNavPreviewUPP* NavPreviewUPP;
typedef struct OpaqueNavObjectFilterUPP* NavObjectFilterUPP;

// Terminate arrives when the chooser closes; a user action arrives when a button such as Save or
// Open is pressed.
enum { kNavCBTerminate = 3, kNavCBUserAction = 12 };
enum { kNavUserActionNone = 0, kNavUserActionCancel = 1, kNavUserActionOpen = 2, kNavUserActionSaveAs = 3 };

struct NavDialogCreationOptions {
    UInt16 version;
    OptionBits optionFlags;
    Point location;
    CFStringRef clientName;
    CFStringRef windowTitle;
    CFStringRef actionButtonLabel;
    CFStringRef cancelButtonLabel;
    // The name proposed in the put-file chooser; the get-file chooser ignores it.
    CFStringRef saveFileName;
    CFStringRef message;
    UInt32 preferenceKey;
    WindowRef parentWindow;
};

// validRecord is false when there is no usable choice; selection holds the chosen items as
// descriptors.
struct NavReplyRecord {
    UInt16 version;
    Boolean validRecord;
    Boolean replacing;
    Boolean isStationery;
    Boolean translationNeeded;
    AEDescList selection;
    CFStringRef saveFileName;
};

// context is the chooser to pass to NavDialogGetReply; userAction is meaningful only with
// kNavCBUserAction.
struct NavCBRec {
    UInt16 version;
    NavDialogRef context;
    WindowRef window;
    NavUserAction userAction;
};
typedef NavCBRec* NavCBRecPtr;

typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void* callBackUD);
typedef NavEventProcPtr NavEventUPP;

NavEventUPP NewNavEventUPP(NavEventProcPtr userRoutine);
void DisposeNavEventUPP(NavEventUPP userUPP);
OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog);
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavDialogRun(NavDialogRef inDialog);
void NavDialogDispose(NavDialogRef inDialog);
// A reply filled in successfully must later be passed to NavDisposeReply.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* inReply);

}  // extern "C"
