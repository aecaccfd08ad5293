import { upperTr } from "../text/turkish";

/** What must be typed before the vault is destroyed. */
export const DESTROY_CONFIRMATION = upperTr("Kasayı sil");
