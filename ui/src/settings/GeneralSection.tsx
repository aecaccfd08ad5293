import { useState } from "react";
import { Button, Card, SectionTitle } from "../widgets";

type CheckState = "checking" | "available" | "latest" | "error" | null;

const STATE_LINE: Record<Exclude<CheckState, null> | "none", string> = {
  none: "Güncellemeler açılışta ve altı saatte bir denetlenir; imzası doğrulanmadan kurulmaz.",
  checking: "Denetleniyor…",
  latest: "Güncelsiniz.",
  available: "Yeni sürüm hazır — başlık çubuğunun altındaki şeritten kurabilirsiniz.",
  error: "Güncelleme sunucusuna ulaşılamadı.",
};

export interface GeneralSectionProps {
  version: string | null;
  checkNow(): Promise<"available" | "latest" | "error">;
}

/** The version and the manual update check. */
export function GeneralSection({ version, checkNow }: GeneralSectionProps) {
  const [state, setState] = useState<CheckState>(null);
  const check = async () => {
    setState("checking");
    setState(await checkNow());
  };
  return (
    <>
      <SectionTitle title="Genel" />
      <Card className="settings-row">
        <div className="settings-row-text">
          <div className="settings-row-title">Mirvak AI Verovuzo {version ?? ""}</div>
          <div className="settings-row-soft">{STATE_LINE[state ?? "none"]}</div>
        </div>
        <Button onClick={() => void check()} disabled={state === "checking"}>
          Güncellemeleri denetle
        </Button>
      </Card>
    </>
  );
}
