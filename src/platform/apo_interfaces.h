// What the audio engine and its processing objects say to each other: the interfaces, records and constants that
// MinGW-w64 lacks, declared so that they are binary-compatible with Windows. The names are Windows' own. Declarations
// only: the classes that implement them say which threads call them.
#pragma once

#include <windows.h>

#include <audioapotypes.h>  // has no include guard, so it is included here and nowhere else
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <propsys.h>
#include <servprov.h>

#include <cstddef>

#include "platform/guid.h"

// Results

constexpr HRESULT APOERR_NOT_INITIALIZED = 0x887D0002;
// The top bit is set in this and the other codes of the group, so they are negative as an HRESULT
// and FAILED holds for them.
constexpr HRESULT APOERR_FORMAT_NOT_SUPPORTED = 0x887D0003;
constexpr HRESULT APOERR_BUFFERS_OVERLAP = 0x887D0005;
constexpr HRESULT APOERR_ALREADY_UNLOCKED = 0x887D0006;
constexpr HRESULT APOERR_NUM_CONNECTIONS_INVALID = 0x887D0007;
constexpr HRESULT APOERR_INVALID_OUTPUT_MAXFRAMECOUNT = 0x887D0008;
constexpr HRESULT APOERR_INVALID_CONNECTION_FORMAT = 0x887D0009;
constexpr HRESULT APOERR_APO_LOCKED = 0x887D000A;
constexpr HRESULT APOERR_INVALID_INPUTID = 0x887D000E;

// Identifiers

constexpr GUID AUDIO_SIGNALPROCESSINGMODE_DEFAULT = "C18E2F7E-933D-4965-B7D1-1EEF228D2AF3"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_RAW = "9E90EA20-B493-4FD1-A1A8-7E1361A956CF"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_COMMUNICATIONS = "98951333-B9CD-48B1-A0A3-FF40682D73F7"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_SPEECH = "FC1CFC9B-B9D6-4CFA-B5E0-4BB2166878B2"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_MEDIA = "4780004E-7133-41D8-8C74-660DADD2C0EE"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_MOVIE = "B26FEB0D-EC94-477C-9494-D1AB8E753F6E"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_NOTIFICATION = "9CF2A70B-F377-403B-BD6B-360863E0355C"_guid;
constexpr GUID AUDIO_SIGNALPROCESSINGMODE_FAR_FIELD_SPEECH = "28941CBA-3BE6-4A78-9A76-30FD91559B64"_guid;

constexpr GUID AUDIO_EFFECT_TYPE_ACOUSTIC_ECHO_CANCELLATION = "6F64ADBE-8211-11E2-8C70-2C27D7F001FA"_guid;
constexpr GUID AUDIO_EFFECT_TYPE_NOISE_SUPPRESSION = "6F64ADBF-8211-11E2-8C70-2C27D7F001FA"_guid;
constexpr GUID AUDIO_EFFECT_TYPE_AUTOMATIC_GAIN_CONTROL = "6F64ADC0-8211-11E2-8C70-2C27D7F001FA"_guid;
constexpr GUID AUDIO_EFFECT_TYPE_EQUALIZER = "6F64ADC3-8211-11E2-8C70-2C27D7F001FA"_guid;

// This names the service, not the interface: QueryService takes both, and the interface has a
// different identifier, bound to IAudioProcessingObjectLoggingService below.
constexpr GUID SID_AudioProcessingObjectLoggingService = "8B8008AF-09F9-456E-A173-BDB58499BCE7"_guid;
constexpr GUID SID_AudioProcessingObjectRTQueue = "458C1A1F-6899-4C12-99AC-E2E6AC253104"_guid;

namespace qel {

// MinGW declares these two under their Windows names, but its default libraries do not define them.
constexpr GUID ieee_float_subtype = "00000003-0000-0010-8000-00AA00389B71"_guid;
// A property key matches only if both the GUID and the number are equal; 5 selects one property
// within the set that the GUID names.
constexpr PROPERTYKEY disable_sysfx_key{"1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E"_guid, 5};

}  // namespace qel

// Formats

constexpr float AUDIO_MIN_FRAMERATE = 10.0f;
// A float, like fFramesPerSecond, so that rates are compared without conversion. Both limits are
// themselves acceptable rates.
constexpr float AUDIO_MAX_FRAMERATE = 384000.0f;
constexpr DWORD AUDIO_MIN_CHANNELS = 1;
constexpr DWORD AUDIO_MAX_CHANNELS = 4096;

// These three are separate bits that IsEqual can combine in its flags, so test them with a mask:
// format type and format data together are 2 + 4 = 6.
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES = 2;
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_DATA = 4;
constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA = 8;

struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    DWORD dwSamplesPerFrame;
    DWORD dwBytesPerSampleContainer;
    DWORD dwValidBitsPerSample;
    float fFramesPerSecond;
    DWORD dwChannelMask;
};
// The GUID takes 16 bytes and the five 4-byte fields 20, which makes 36 without padding. Three
// DWORDs precede the rate, hence 16 + 12 = 28.
static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36 && offsetof(UNCOMPRESSEDAUDIOFORMAT, fFramesPerSecond) == 28);

// Callers reach these methods by their position in the virtual table, after the three of IUnknown.
// As in the other interfaces here, reordering or inserting a method, or adding a virtual
// destructor, would make the engine call the wrong function; renaming a parameter changes nothing.
// No calling convention is written because 64-bit Windows, which the record sizes below assume,
// ignores stdcall.
struct IAudioMediaType : IUnknown {
    virtual HRESULT IsCompressedFormat(BOOL* compressed) = 0;
    virtual HRESULT IsEqual(IAudioMediaType* other, DWORD* flags) = 0;
    // The result points to a record that the caller does not own, so it must be copied if it is to
    // outlive the media type.
    virtual const WAVEFORMATEX* GetAudioFormat() = 0;
    virtual HRESULT GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) = 0;
};
QEL_INTERFACE_ID(IAudioMediaType, "4E997F73-B71F-4798-873B-ED7DFCF15B4D");

// Registration and initialisation

// Channels, rate and sample size must be the same on both sides, and the buffers must differ.
enum APO_FLAG : UINT32 { APO_FLAG_DEFAULT = 14 };

struct APO_REG_PROPERTIES {
    CLSID clsid;
    APO_FLAG Flags;
    WCHAR szFriendlyName[256];
    WCHAR szCopyrightInfo[256];
    UINT32 u32MajorVersion;
    UINT32 u32MinorVersion;
    UINT32 u32MinInputConnections;
    UINT32 u32MaxInputConnections;
    UINT32 u32MinOutputConnections;
    UINT32 u32MaxOutputConnections;
    UINT32 u32MaxInstances;
    UINT32 u32NumAPOInterfaces;
    // Room for one identifier, so u32NumAPOInterfaces must be 1 for this declaration, and the
    // whole record can be copied by plain assignment. A longer list would need a larger
    // allocation.
    IID iidAPOInterfaceList[1];
};
// The identifier, the flags and two 512-byte strings end at 16 + 4 + 1024 = 1044. Eight UINT32
// fields bring the list to 1076, and its single IID ends the record at 1092.
static_assert(sizeof(APO_REG_PROPERTIES) == 1092 && offsetof(APO_REG_PROPERTIES, u32MajorVersion) == 1044 &&
              offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList) == 1076);

// Every initialisation record starts with this one, so a reader can look at cbSize before it
// touches anything further. The records below are 56, 88 and 80 bytes long, which tells them
// apart.
struct APOInitBaseStruct {
    UINT32 cbSize;
    CLSID clsid;
};

struct APOInitSystemEffects {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
};
// The 20-byte base is padded to 24 to align the first pointer, and four pointers make 24 + 32 =
// 56.
static_assert(sizeof(APOInitSystemEffects) == 56 && offsetof(APOInitSystemEffects, pAPOEndpointProperties) == 24);

struct APOInitSystemEffects2 {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
    UINT nSoftwareIoDeviceInCollection;
    UINT nSoftwareIoConnectorIndex;
    GUID AudioProcessingMode;
    BOOL InitializeForDiscoveryOnly;
};
// Up to pDeviceCollection it matches APOInitSystemEffects, which ends at 56. The two indexes then
// bring the mode to 64, and the GUID and the BOOL end at 84, padded to 88 for the pointers'
// alignment.
static_assert(sizeof(APOInitSystemEffects2) == 88 && offsetof(APOInitSystemEffects2, pDeviceCollection) == 48 &&
              offsetof(APOInitSystemEffects2, AudioProcessingMode) == 64);

struct APOInitSystemEffects3 {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    // At offset 32, where the two earlier records hold pAPOSystemEffectsProperties. Reading the
    // wrong record type would therefore call a property store as if it were a service provider.
    IServiceProvider* pServiceProvider;
    IMMDeviceCollection* pDeviceCollection;
    UINT nSoftwareIoDeviceInCollection;
    UINT nSoftwareIoConnectorIndex;
    GUID AudioProcessingMode;
    BOOL InitializeForDiscoveryOnly;
};
// One pointer fewer than APOInitSystemEffects2 moves everything from the device collection on down
// by 8, so this newer record is the smaller one: 80 bytes against 88.
static_assert(sizeof(APOInitSystemEffects3) == 80 && offsetof(APOInitSystemEffects3, pDeviceCollection) == 40 &&
              offsetof(APOInitSystemEffects3, AudioProcessingMode) == 56);

// Connections and processing

constexpr UINT32 APO_CONNECTION_DESCRIPTOR_SIGNATURE = 0x41434453;
constexpr UINT32 APO_CONNECTION_PROPERTY_SIGNATURE = 0x41435053;
// Marks a connection property that is followed by u64QPCTime. Check for it before casting to
// APO_CONNECTION_PROPERTY_V2, since a record with the plain signature ends before that field.
constexpr UINT32 APO_CONNECTION_PROPERTY_V2_SIGNATURE = 0x41435032;

enum APO_CONNECTION_BUFFER_TYPE : UINT32 { APO_CONNECTION_BUFFER_TYPE_EXTERNAL = 1 };

struct APO_CONNECTION_DESCRIPTOR {
    APO_CONNECTION_BUFFER_TYPE Type;
    // An address kept as an integer. It can be 0, and then it says nothing about whether two
    // connections share a buffer.
    UINT_PTR pBuffer;
    UINT32 u32MaxFrameCount;
    IAudioMediaType* pFormat;
    UINT32 u32Signature;
};
// Two gaps of 4 bytes align the 8-byte fields: one after Type, one after u32MaxFrameCount, which
// puts pFormat at 24. The signature ends at 36 and the record is padded to 40.
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == 40 && offsetof(APO_CONNECTION_DESCRIPTOR, pFormat) == 24);

struct APO_CONNECTION_PROPERTY_V2 {
    // Must stay first: APOProcess receives pointers to the plain record, and such a pointer is
    // then also the address of the longer one.
    APO_CONNECTION_PROPERTY property;
    UINT64 u64QPCTime;
};
static_assert(sizeof(APO_CONNECTION_PROPERTY_V2) == 32 && offsetof(APO_CONNECTION_PROPERTY_V2, u64QPCTime) == 24);

struct IAudioProcessingObject : IUnknown {
    virtual HRESULT Reset() = 0;
    virtual HRESULT GetLatency(HNSTIME* time) = 0;
    // The callee allocates the record with the COM task allocator, and the caller frees it.
    virtual HRESULT GetRegistrationProperties(APO_REG_PROPERTIES** properties) = 0;
    // The bytes begin with an APOInitBaseStruct, and size counts the whole record, not just that
    // base.
    virtual HRESULT Initialize(UINT32 size, BYTE* record) = 0;
    // Besides yes and no there is a third answer: S_FALSE, with a format in `supported` that would
    // be accepted instead. The opposite side may be null when its format is not settled yet.
    virtual HRESULT IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                           IAudioMediaType** supported) = 0;
    virtual HRESULT IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                            IAudioMediaType** supported) = 0;
    virtual HRESULT GetInputChannelCount(UINT32* count) = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObject, "FD7F2B29-24D0-4B5C-B177-592C39F9CA10");

// Processing runs on the real-time thread, and APOProcess returns nothing, so an error can show
// only in the output buffers and their flags.
struct IAudioProcessingObjectRT : IUnknown {
    virtual void APOProcess(UINT32 input_count, APO_CONNECTION_PROPERTY** inputs, UINT32 output_count,
                            APO_CONNECTION_PROPERTY** outputs) = 0;
    virtual UINT32 CalcInputFrames(UINT32 output_frames) = 0;
    virtual UINT32 CalcOutputFrames(UINT32 input_frames) = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObjectRT, "9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C");

// The two calls bracket processing. The descriptors give the formats and the largest frame count
// in advance, so memory can be set up here and not on the real-time thread.
struct IAudioProcessingObjectConfiguration : IUnknown {
    virtual HRESULT LockForProcess(UINT32 input_count, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 output_count,
                                   APO_CONNECTION_DESCRIPTOR** outputs) = 0;
    virtual HRESULT UnlockForProcess() = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObjectConfiguration, "0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8");

// Effects lists

enum AUDIO_SYSTEMEFFECT_STATE : UINT32 { AUDIO_SYSTEMEFFECT_STATE_OFF = 0, AUDIO_SYSTEMEFFECT_STATE_ON = 1 };

struct AUDIO_SYSTEMEFFECT {
    GUID id;
    BOOL canSetState;
    AUDIO_SYSTEMEFFECT_STATE state;
};
static_assert(sizeof(AUDIO_SYSTEMEFFECT) == 24);

// Adds no method, so what it tells the engine is that QueryInterface succeeds for its identifier.
struct IAudioSystemEffects : IUnknown {};
QEL_INTERFACE_ID(IAudioSystemEffects, "5FA00F27-ADD6-499A-8A9D-6B98521FA75B");

struct IAudioSystemEffects2 : IAudioSystemEffects {
    virtual HRESULT GetEffectsList(GUID** ids, UINT* count, HANDLE event) = 0;
};
QEL_INTERFACE_ID(IAudioSystemEffects2, "BAFE99D2-7436-44CE-9E0E-4D89AFBFFF56");

// Each version derives from the one before and appends its methods, so a pointer to this interface
// also serves as one to the older two. QueryInterface is still asked for each identifier
// separately.
struct IAudioSystemEffects3 : IAudioSystemEffects2 {
    virtual HRESULT GetControllableSystemEffectsList(AUDIO_SYSTEMEFFECT** effects, UINT* count, HANDLE event) = 0;
    virtual HRESULT SetAudioSystemEffectState(GUID id, AUDIO_SYSTEMEFFECT_STATE state) = 0;
};
QEL_INTERFACE_ID(IAudioSystemEffects3, "C58B31CD-FC6A-4255-BC1F-AD29BB0A4A17");

// Property stores and notifications

enum AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE : UINT32 {
    AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_DEFAULT = 0,
    AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_USER = 1,
    AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE_VOLATILE = 2,
};

struct IAudioSystemEffectsPropertyStore : IUnknown {
    virtual HRESULT OpenDefaultPropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT OpenUserPropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT OpenVolatilePropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT ResetUserPropertyStore() = 0;
    virtual HRESULT ResetVolatilePropertyStore() = 0;
    virtual HRESULT RegisterPropertyChangeNotification(IUnknown* client) = 0;
    virtual HRESULT UnregisterPropertyChangeNotification(IUnknown* client) = 0;
};
QEL_INTERFACE_ID(IAudioSystemEffectsPropertyStore, "302AE7F9-D7E0-43E4-971B-1F8293613D2A");

enum APO_NOTIFICATION_TYPE : UINT32 {
    APO_NOTIFICATION_TYPE_ENDPOINT_VOLUME = 1,
    APO_NOTIFICATION_TYPE_ENDPOINT_PROPERTY_CHANGE = 2,
    APO_NOTIFICATION_TYPE_SYSTEM_EFFECTS_PROPERTY_CHANGE = 3,
};

// Windows declares a union with an arm for each type. Every arm starts with the device; only one has the context.
struct APO_NOTIFICATION_DESCRIPTOR {
    APO_NOTIFICATION_TYPE type;
    IMMDevice* device;
    // Meaningful for the system effects type alone; for the other two it is space that their arms
    // do not use.
    GUID propertyStoreContext;
};
// The type is padded to 8 to align the device pointer; the longest arm, a pointer and a GUID,
// takes 24 bytes more.
static_assert(sizeof(APO_NOTIFICATION_DESCRIPTOR) == 32 && offsetof(APO_NOTIFICATION_DESCRIPTOR, device) == 8);

struct APO_NOTIFICATION {
    APO_NOTIFICATION_TYPE type;
    // Read `type` first and then only the arm that belongs to it. The endpoint is at offset 8 in
    // all three arms, but offset 16 holds a volume pointer, a property store or the start of a
    // GUID.
    union {
        struct {
            IMMDevice* endpoint;
            // Variable in length: its array of channel volumes has nChannels entries though one is
            // declared, so copying the structure by assignment loses the rest.
            AUDIO_VOLUME_NOTIFICATION_DATA* volume;
        } audioEndpointVolumeChange;
        struct {
            IMMDevice* endpoint;
            IPropertyStore* propertyStore;
            PROPERTYKEY propertyKey;
        } audioEndpointPropertyChange;
        struct {
            IMMDevice* endpoint;
            GUID propertyStoreContext;
            AUDIO_SYSTEMEFFECTS_PROPERTYSTORE_TYPE propertyStoreType;
            IPropertyStore* propertyStore;
            PROPERTYKEY propertyKey;
        } audioSystemEffectsPropertyChange;
    };
};
// The system effects arm sets the size. Its GUID fills 16 to 32, the store type is padded to 40,
// the store ends at 48, and the 20-byte key ends at 68, rounded up to 72.
static_assert(sizeof(APO_NOTIFICATION) == 72 && offsetof(APO_NOTIFICATION, audioEndpointVolumeChange.volume) == 16 &&
              offsetof(APO_NOTIFICATION, audioEndpointPropertyChange.propertyKey) == 24 &&
              offsetof(APO_NOTIFICATION, audioSystemEffectsPropertyChange.propertyKey) == 48);

struct IAudioProcessingObjectNotifications : IUnknown {
    // Tells the engine which notifications to send; HandleNotification then receives the kinds
    // listed here. The callee allocates the array.
    virtual HRESULT GetApoNotificationRegistrationInfo(APO_NOTIFICATION_DESCRIPTOR** descriptors, DWORD* count) = 0;
    virtual void HandleNotification(APO_NOTIFICATION* notification) = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObjectNotifications, "56B0C76F-02FD-4B21-A52E-9F8219FC86E4");

// Services

enum APO_LOG_LEVEL : UINT32 { APO_LOG_LEVEL_INFO = 4 };

struct IAudioProcessingObjectLoggingService : IUnknown {
    // Variadic, so the compiler does not convert arguments to what the format expects: each must
    // already have the exact type, with wide strings where the format asks for them.
    virtual void ApoLog(APO_LOG_LEVEL level, const WCHAR* format, ...) = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObjectLoggingService, "698F0107-1745-4708-95A5-D84478A62A65");

struct IAudioProcessingObjectRTQueueService : IUnknown {
    // The queue comes back as a number, not as an interface, so there is no reference to release.
    virtual HRESULT GetRealTimeWorkQueue(DWORD* queue) = 0;
};
QEL_INTERFACE_ID(IAudioProcessingObjectRTQueueService, "ACD65E2F-955B-4B57-B9BF-AC297BB752C9");

// Echo cancellation

enum APO_REFERENCE_STREAM_PROPERTIES : UINT32 {
    APO_REFERENCE_STREAM_PROPERTIES_NONE = 0,
    APO_REFERENCE_STREAM_PROPERTIES_POST_VOLUME_LOOPBACK = 1,
};

// Begins with a complete APOInitSystemEffects3, so the same address can be read as that record or
// as its APOInitBaseStruct. It is what AddAuxiliaryInput receives as bytes for an echo reference
// stream.
struct AcousticEchoCanceller_Reference_Input {
    APOInitSystemEffects3 apoInitSystemEffects;
    APO_REFERENCE_STREAM_PROPERTIES streamProperties;
};
// The stream properties end at 84; the pointers inside the first member force 8-byte alignment and
// so a size of 88.
static_assert(sizeof(AcousticEchoCanceller_Reference_Input) == 88 &&
              offsetof(AcousticEchoCanceller_Reference_Input, streamProperties) == 80);

struct IApoAcousticEchoCancellation : IUnknown {};
QEL_INTERFACE_ID(IApoAcousticEchoCancellation, "25385759-3236-4101-A943-25693DFB5D2D");

struct IApoAcousticEchoCancellation2 : IApoAcousticEchoCancellation {
    virtual HRESULT GetDesiredReferenceStreamProperties(APO_REFERENCE_STREAM_PROPERTIES* properties) = 0;
};
QEL_INTERFACE_ID(IApoAcousticEchoCancellation2, "F235855F-F06D-45B3-A63F-EE4B71509DC2");

struct IApoAuxiliaryInputConfiguration : IUnknown {
    // The id is the key to the input from here on: AcceptInput and RemoveAuxiliaryInput name the
    // same input by it.
    virtual HRESULT AddAuxiliaryInput(DWORD id, UINT32 size, BYTE* data, APO_CONNECTION_DESCRIPTOR* connection) = 0;
    virtual HRESULT RemoveAuxiliaryInput(DWORD id) = 0;
    // Shares its name with the three-parameter method of IAudioProcessingObject. A class that
    // implements both interfaces must override both overloads, as neither stands in for the other.
    virtual HRESULT IsInputFormatSupported(IAudioMediaType* requested, IAudioMediaType** supported) = 0;
};
QEL_INTERFACE_ID(IApoAuxiliaryInputConfiguration, "4CEB0AAB-FA19-48ED-A857-87771AE1B768");

struct IApoAuxiliaryInputRT : IUnknown {
    // Takes one input per call, apart from APOProcess, and returns nothing, so it cannot refuse
    // data.
    virtual void AcceptInput(DWORD id, const APO_CONNECTION_PROPERTY* input) = 0;
};
QEL_INTERFACE_ID(IApoAuxiliaryInputRT, "F851809C-C177-49A0-B1B2-B66F017943AB");

// Threads

constexpr ULONG THREAD_POWER_THROTTLING_CURRENT_VERSION = 1;
constexpr ULONG THREAD_POWER_THROTTLING_EXECUTION_SPEED = 1;

// ControlMask selects the settings that the caller decides and StateMask their values. Setting the
// speed bit in ControlMask but not in StateMask turns throttling off, while clearing it in both
// leaves the choice to the system.
struct THREAD_POWER_THROTTLING_STATE {
    ULONG Version;
    ULONG ControlMask;
    ULONG StateMask;
};
static_assert(sizeof(THREAD_POWER_THROTTLING_STATE) == 12);
