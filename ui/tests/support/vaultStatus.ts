import type { VaultStatus } from "../../src/bridge/types";

/** An existing vault, opened with the key from the key chain. */
export const OPEN_VAULT: VaultStatus = {
  exists: true,
  unlocked: true,
  mode: "keychain",
  path: "/veri/vault.db",
  keyInKeychain: true,
  unopenedCopy: false,
  restoredToKeychain: false,
};
