import type { MaskingSettingsHook } from "../hooks/useMaskingSettings";
import { MASKING_KINDS } from "../models/maskingKinds";
import { Badge, Card, SectionLabel, SectionTitle, Switch } from "../widgets";
import { DictionaryAdder } from "./DictionaryAdder";
import { CrossIcon, ShieldTickIcon } from "../widgets/icons";

/** Masking on or off, per kind, the party-name dictionary and the send preview. */
export function PrivacySection({ masking }: { masking: MaskingSettingsHook }) {
  const { value, dictionary, error } = masking;
  return (
    <>
      <SectionTitle
        title="Gizlilik ve Maskeleme"
        description="Bu kurallar, yapay zekâya gönderilmeden önce metinden hangi verilerin ayıklanacağını belirler."
      />
      {error ? <p className="settings-error-line">{error}</p> : null}
      <Card tone="local" className="settings-row">
        <span className="settings-row-icon tone-text-local">
          <ShieldTickIcon size={18} />
        </span>
        <div className="settings-row-text">
          <div className="settings-row-title">Giden metinde maskeleme</div>
          <div className="settings-row-local">
            Kapatırsanız gerçek adlar ve kimlik bilgileri sunucuya olduğu gibi gider.
          </div>
        </div>
        <Switch
          checked={value.enabled}
          onChange={(on) => void masking.setEnabled(on)}
          label="Giden metinde maskeleme"
        />
      </Card>

      <SectionLabel>Varlık türleri</SectionLabel>
      <Card className="kind-rows">
        {MASKING_KINDS.map((entry) => (
          <div
            key={entry.kind}
            className={`kind-row${value.enabled ? "" : " kind-row-off"}`}
            data-kind={entry.kind}
          >
            <span className="kind-label">{entry.label}</span>
            {entry.mediumConfidence ? <Badge tone="cloud">Orta güven</Badge> : null}
            <span className="kind-spacer" />
            <code className="kind-example">{entry.example}</code>
            <Switch
              checked={value.enabled && value.rules[entry.kind] === true}
              disabled={!value.enabled}
              onChange={(on) => void masking.setRule(entry.kind, on)}
              label={entry.label}
            />
          </div>
        ))}
      </Card>

      <SectionLabel>Taraf adları sözlüğü</SectionLabel>
      <p className="settings-soft-text">
        Buraya eklediğiniz adlar metinde her geçtiğinde kesin olarak maskelenir — kişi adı
        tespitinin en güvenilir kaynağı budur.
      </p>
      <div className="dictionary-chips">
        {dictionary.map((entry) => (
          <span key={entry.value} className="dictionary-chip">
            {entry.value}
            <button
              type="button"
              aria-label={`${entry.value} adını sözlükten çıkar`}
              onClick={() => void masking.removeParty(entry.value)}
            >
              <CrossIcon size={11} />
            </button>
          </span>
        ))}
        <DictionaryAdder onAdd={(name, kind) => void masking.addParty(name, kind)} />
      </div>

      <Card className="settings-row settings-row-spaced">
        <div className="settings-row-text">
          <div className="settings-row-title">Göndermeden önce önizleme sor</div>
          <div className="settings-row-soft">
            Her mesajda “ne gönderiliyor” ekranını göster.
          </div>
        </div>
        <Switch
          checked={value.askBeforeSend}
          onChange={(ask) => void masking.setAskBeforeSend(ask)}
          label="Göndermeden önce önizleme sor"
        />
      </Card>
    </>
  );
}
