/*
 * Builds the table that ties the text keys of the SNMP input's section to the fields of a Conf. A
 * row holds the key, the bound field, a default as text, a validation rule and the print setting.
 * The defaults that matter are those in the rows, not the initial values in the struct: Enable
 * starts as false there, but its row says "true".
 */
#include "inputs/snmpinput/conf.h"

namespace marrowgate::snmpinput {

conf::Settings Conf::Rows() {
  constexpr conf::Apps kOthers = conf::kMiravest | conf::kKestraleAll;
  // The password row alone departs from this set and takes the masked one, with the same
  // exclusions. A new row that holds a secret must do likewise.
  constexpr conf::Print kShown = conf::kShown.Except(kOthers);
  // Shared by the five definition directories, which may therefore stay empty while Enable is
  // false. The rule names the C++ field, not the key "enable", so renaming the field means
  // changing this text too.
  constexpr std::string_view kRequired = "required_if=Enable true";
  // A reference, so that the rows bind to the store inside Definitions and not to a copy. It also
  // gives the rows the same short path, SecureStore.Enable, that the rule of the type row uses.
  definitionstore::SecureStore& SecureStore = Definitions.SecureStore;
  return {
      {"enable", CONF_MEMBER(Enable), "true", "", kShown},
      {"poller.worker.pool.size", CONF_MEMBER(PollerWorkerPoolSize), "", "", kShown},
      {"defaults.directory.path", CONF_MEMBER(Definitions.DefaultsDirectory),
       "/etc/marrowgate/snmp/defaults", kRequired, kShown},
      {"device.definitions.directory.path", CONF_MEMBER(Definitions.DevicesDirectory),
       "/etc/marrowgate/snmp/devices", kRequired, kShown},
      {"device.group.definitions.directory.path", CONF_MEMBER(Definitions.DeviceGroupsDirectory),
       "/etc/marrowgate/snmp/device_groups", kRequired, kShown},
      {"object.group.definitions.directory.path", CONF_MEMBER(Definitions.ObjectGroupsDirectory),
       "/etc/marrowgate/snmp/object_groups", kRequired, kShown},
      {"object.definitions.directory.path", CONF_MEMBER(Definitions.ObjectsDirectory),
       "/etc/marrowgate/snmp/objects", kRequired, kShown},
      {"persist.enable", CONF_MEMBER(PersistEnable), "true", "", kShown},
      {"persist.directory.path", CONF_MEMBER(PersistDirectoryPath),
       "/usr/share/marrowgate/talvenor", "required_if=Enable true PersistEnable true", kShown},
      {"poller.op.stream.max.size", CONF_MEMBER(PollerOpStreamMaxSize), "1", "", kShown},
      {"device.op.streams.size", CONF_MEMBER(DeviceOpStreamsSize), "1024", "", kShown},
      {"poller.error.handling", CONF_MEMBER(PollerErrorHandling), "partial",
       "required_if=Enable true,oneof=none partial full", kShown},
      {"device.definitions.secure.store.enable", CONF_MEMBER(SecureStore.Enable), "false", "",
       kShown},
      {"device.definitions.secure.store.create", CONF_MEMBER(SecureStore.Create), "false", "",
       kShown},
      {"device.definitions.secure.store.type", CONF_MEMBER(SecureStore.Type), "sops",
       "required_if=SecureStore.Enable true,oneof=sops standard", kShown},
      {"device.definitions.secure.store.password", CONF_MEMBER(SecureStore.Password), "", "",
       conf::kMasked.Except(kOthers)},
      {"device.definitions.secure.store.private.key.file.path",
       CONF_MEMBER(SecureStore.PrivateKeyFilePath), "/etc/marrowgate/snmp/.age/key.age", "",
       kShown},
      {"device.definitions.secure.store.public.key.file.path",
       CONF_MEMBER(SecureStore.PublicKeyFilePath), "/etc/marrowgate/snmp/.age/public-age-keys.txt",
       "", kShown},
      {"device.definitions.secure.store.public.key", CONF_MEMBER(SecureStore.PublicKey), "", "",
       kShown},
  };
}

}  // namespace marrowgate::snmpinput
