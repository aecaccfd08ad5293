import { useState } from "react";
import { CenteredStage } from "../widgets/CenteredStage";
import { ScreenCard } from "../widgets/ScreenCard";
import { PrimaryButton, StepLabel, useCopy } from "./parts";

export interface RecoveryPhraseScreenProps {
  words: string[];
  onFinish(): void;
}

/** The new vault's twelve words, shown once; the vault opens once the user confirms. */
export function RecoveryPhraseScreen({ words, onFinish }: RecoveryPhraseScreenProps) {
  const [confirmed, setConfirmed] = useState(false);
  const { copied, copy } = useCopy();
  return (
    <CenteredStage>
      <ScreenCard title="Kurtarma İfadesi" width={600}>
        <div className="screen-body screen-left">
          <StepLabel>Kasa oluşturuldu</StepLabel>
          <h1 className="screen-heading screen-heading-large">Bu 12 kelimeyi yazın</h1>
          <p className="screen-text">
            Cihazınızı kaybederseniz kasayı yalnızca bu ifadeyle geri açabilirsiniz. Bir daha
            gösterilmez ve Mirvak sunucularında bir kopyası yoktur.
          </p>
          <ol className="phrase-words">
            {words.map((word, index) => (
              <li key={index} className="phrase-word">
                <span className="phrase-number">{index + 1}</span>
                <span className="phrase-text">{word}</span>
              </li>
            ))}
          </ol>
          <div className="phrase-copy-row">
            <button type="button" className="phrase-copy" onClick={() => copy(words.join(" "))}>
              {copied ? "Kopyalandı" : "Panoya kopyala"}
            </button>
            <span className="phrase-copy-hint">Panoyu sonra temizlemeyi unutmayın.</span>
          </div>
          <label className="phrase-confirm">
            <input
              type="checkbox"
              checked={confirmed}
              onChange={(event) => setConfirmed(event.target.checked)}
            />
            <span>Kurtarma ifadesini güvenli bir yere yazdım.</span>
          </label>
          <PrimaryButton large className="screen-gap-20" disabled={!confirmed} onClick={onFinish}>
            Kasayı aç
          </PrimaryButton>
        </div>
      </ScreenCard>
    </CenteredStage>
  );
}
