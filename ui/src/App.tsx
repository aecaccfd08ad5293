import { useEffect, useState } from "react";
import { appVersion } from "./bridge/shell";
import { useVault, type VaultStage } from "./hooks/useVault";

const STAGE_TEXT: Record<VaultStage, string> = {
  loading: "Kasa durumu okunuyor…",
  setup: "oluşturulmadı",
  unlock: "kilitli",
  ready: "açık",
  error: "Kasa durumu okunamadı.",
};

/** The page's root: for now the product, its version and the vault's stage. */
export function App() {
  const vault = useVault();
  const [version, setVersion] = useState<string | null>(null);
  const [versionState, setVersionState] = useState<"waiting" | "done" | "failed">("waiting");

  useEffect(() => {
    let current = true;
    appVersion().then(
      (text) => {
        if (!current) return;
        setVersion(text);
        setVersionState("done");
      },
      () => current && setVersionState("failed"),
    );
    return () => {
      current = false;
    };
  }, []);

  const vaultState =
    vault.stage === "loading" ? "waiting" : vault.stage === "error" ? "failed" : "done";
  return (
    <main className="stand-in">
      <h1>Mirvak AI Verovuzo</h1>
      <p className="stand-in-tagline">Yerel-öncelikli hukuk asistanı</p>
      <dl>
        <dt>Sürüm</dt>
        <dd id="version" data-state={versionState}>
          {version ?? "…"}
        </dd>
        <dt>Kasa</dt>
        <dd id="vault" data-state={vaultState}>
          {vault.stage === "error" ? (vault.error ?? STAGE_TEXT.error) : STAGE_TEXT[vault.stage]}
        </dd>
      </dl>
    </main>
  );
}
