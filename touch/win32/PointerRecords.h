/*
 * When the build targets a version before 0x0602, this header supplies the pointer message
 * numbers, flag types, records and mask bits that the pointer readers use; with a later target the
 * system headers provide them and the whole block is skipped. On 64-bit builds the static_asserts
 * check the record sizes whichever header declared them. The system fills arrays of these records,
 * so a wrong size would shift every record after the first.
 */
#pragma once
// The system's pointer messages, records and constants (Windows 8 and later). The program builds
// for Windows 7, where the headers leave them out; they are repeated here with the system's
// names and layout, so that nothing of them is ever imported by name.

#include <windows.h>

#if WINVER < 0x0602
// IsPointerMessage and ReadPointerMessage compare against these numbers, so a wrong value would
// let pointer messages pass by unread.
#define WM_POINTERUPDATE 0x0245
#define WM_POINTERDOWN 0x0246
#define WM_POINTERUP 0x0247
#define WM_POINTERCAPTURECHANGED 0x024C

// The enum tagPOINTER_INPUT_TYPE below gives PT_TOUCH and the others as plain integers, compared
// against this DWORD.
typedef DWORD POINTER_INPUT_TYPE;
typedef UINT32 POINTER_FLAGS;
typedef UINT32 TOUCH_FLAGS;
typedef UINT32 TOUCH_MASK;
typedef UINT32 PEN_FLAGS;
typedef UINT32 PEN_MASK;

enum tagPOINTER_INPUT_TYPE { PT_POINTER = 1, PT_TOUCH = 2, PT_PEN = 3, PT_MOUSE = 4 };

// The type gives POINTER_INFO's last field its size; one enumerator is enough for that.
typedef enum tagPOINTER_BUTTON_CHANGE_TYPE {
    POINTER_CHANGE_NONE,
} POINTER_BUTTON_CHANGE_TYPE;

// Field order and types have to be the system's. On 64-bit the HANDLE and HWND are 8 bytes and
// aligned to 8, which padding must reproduce.
typedef struct tagPOINTER_INFO {
    POINTER_INPUT_TYPE pointerType;
    UINT32 pointerId;
    UINT32 frameId;
    POINTER_FLAGS pointerFlags;
    HANDLE sourceDevice;
    HWND hwndTarget;
    POINT ptPixelLocation;
    POINT ptHimetricLocation;
    POINT ptPixelLocationRaw;
    POINT ptHimetricLocationRaw;
    DWORD dwTime;
    UINT32 historyCount;
    INT32 InputData;
    DWORD dwKeyStates;
    UINT64 PerformanceCount;
    POINTER_BUTTON_CHANGE_TYPE ButtonChangeType;
} POINTER_INFO;

// pointerInfo stays first in both records, so PointerMessage::Info reaches it in touch and pen
// records alike.
typedef struct tagPOINTER_TOUCH_INFO {
    POINTER_INFO pointerInfo;
    TOUCH_FLAGS touchFlags;
    TOUCH_MASK touchMask;
    RECT rcContact;
    RECT rcContactRaw;
    UINT32 orientation;
    UINT32 pressure;
} POINTER_TOUCH_INFO;

typedef struct tagPOINTER_PEN_INFO {
    POINTER_INFO pointerInfo;
    PEN_FLAGS penFlags;
    PEN_MASK penMask;
    UINT32 pressure;
    UINT32 rotation;
    INT32 tiltX;
    INT32 tiltY;
} POINTER_PEN_INFO;

// The 520 WCHARs of productString make up most of the record: 1040 of its 1080 bytes on 64-bit.
#define POINTER_DEVICE_PRODUCT_STRING_MAX 520
typedef enum tagPOINTER_DEVICE_TYPE {
    POINTER_DEVICE_TYPE_INTEGRATED_PEN = 1,
    POINTER_DEVICE_TYPE_EXTERNAL_PEN = 2,
    POINTER_DEVICE_TYPE_TOUCH = 3,
    // The 0xFFFFFFFF member keeps the enumeration 32 bits wide.
    POINTER_DEVICE_TYPE_MAX = 0xFFFFFFFF
} POINTER_DEVICE_TYPE;

typedef struct tagPOINTER_DEVICE_INFO {
    DWORD displayOrientation;
    HANDLE device;
    POINTER_DEVICE_TYPE pointerDeviceType;
    HMONITOR monitor;
    ULONG startingCursorId;
    USHORT maxActiveContacts;
    WCHAR productString[POINTER_DEVICE_PRODUCT_STRING_MAX];
} POINTER_DEVICE_INFO;

// These are bits of POINTER_INFO::pointerFlags; several are set together, so each is tested with
// &.
#define POINTER_FLAG_NEW 0x00000001
#define POINTER_FLAG_INRANGE 0x00000002
#define POINTER_FLAG_INCONTACT 0x00000004
#define POINTER_FLAG_PRIMARY 0x00002000
#define POINTER_FLAG_CONFIDENCE 0x00004000
#define POINTER_FLAG_CANCELED 0x00008000
#define POINTER_FLAG_DOWN 0x00010000
#define POINTER_FLAG_UPDATE 0x00020000
#define POINTER_FLAG_UP 0x00040000
#define POINTER_FLAG_CAPTURECHANGED 0x00200000

// These mask bits tell which of the touch record's optional fields the device filled in.
#define TOUCH_MASK_CONTACTAREA 0x00000001
#define TOUCH_MASK_ORIENTATION 0x00000002
#define TOUCH_MASK_PRESSURE 0x00000004

#define PEN_FLAG_BARREL 0x00000001
#define PEN_FLAG_INVERTED 0x00000002
#define PEN_FLAG_ERASER 0x00000004
#define PEN_MASK_PRESSURE 0x00000001
#define PEN_MASK_ROTATION 0x00000002
#define PEN_MASK_TILT_X 0x00000004
#define PEN_MASK_TILT_Y 0x00000008
#endif

#ifdef _WIN64
// The records are read in arrays the system fills: their layout must be the system's.
static_assert(sizeof(POINTER_INFO) == 96);
// 96 for pointerInfo, plus two 4-byte words, two 16-byte RECTs and two more 4-byte words, is 144.
static_assert(sizeof(POINTER_TOUCH_INFO) == 144);
// 96 plus six 4-byte fields is 120.
static_assert(sizeof(POINTER_PEN_INFO) == 120);
// 4 plus 4 padding, an 8-byte handle, 4 plus 4 padding, an 8-byte monitor, 4, 2 and 1040 is 1078,
// rounded up to 8 for 1080.
static_assert(sizeof(POINTER_DEVICE_INFO) == 1080);
#endif
