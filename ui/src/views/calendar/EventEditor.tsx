import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import * as core from "../../bridge/commands";
import { ModalFrame } from "../../widgets/ModalFrame";
import { Button } from "../../widgets/Button";
import { FIELD_CLASS } from "../../widgets/fieldClass";
import { Switch } from "../../widgets/Switch";
import { foundValues } from "../personalData";
import type { EventForm } from "./calendarDates";
import { ShieldAlertIcon, TrashIcon } from "../../widgets/icons";

export const REMINDER_CHOICES: { minutes: number | null; label: string }[] = [
  { minutes: null, label: "Yok" },
  { minutes: 15, label: "15 dakika önce" },
  { minutes: 60, label: "1 saat önce" },
  { minutes: 1440, label: "1 gün önce" },
];

const CHECK_AFTER_MS = 300;

export interface EventEditorProps {
  form: EventForm;
  busy: boolean;
  error: string | null;
  onChange(form: EventForm): void;
  onSave(): void;
  onDelete(): void;
  onClose(): void;
}

/** The dialog that creates or changes one event, warning about personal data as the user types. */
export function EventEditor({ form, busy, error, onChange, onSave, onDelete, onClose }: EventEditorProps) {
  const headingId = useId();
  const found = usePersonalDataCheck(form);
  const set = (change: Partial<EventForm>) => onChange({ ...form, ...change });
  const reminderChoices = REMINDER_CHOICES.some((choice) => choice.minutes === form.reminder)
    ? REMINDER_CHOICES
    : [...REMINDER_CHOICES, { minutes: form.reminder, label: `${form.reminder} dakika önce` }];

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };

  return (
    <ModalFrame open onClose={onClose} width={480} labelledBy={headingId}>
      <form className="event-editor" onSubmit={submit}>
        <div className="event-editor-body">
          <h2 id={headingId} className="event-editor-heading">
            {form.id !== null ? "Olayı düzenle" : "Yeni olay"}
          </h2>
          <input
            className={FIELD_CLASS}
            value={form.title}
            onChange={(event) => set({ title: event.target.value })}
            placeholder="Başlık — örn. 2024/187 duruşma"
            aria-label="Başlık"
            data-autofocus
          />
          <div className="event-editor-row">
            <input
              type="date"
              className={FIELD_CLASS}
              value={form.date}
              onChange={(event) => set({ date: event.target.value })}
              aria-label="Tarih"
            />
            {!form.allDay && (
              <>
                <input
                  type="time"
                  className={FIELD_CLASS}
                  value={form.start}
                  onChange={(event) => set({ start: event.target.value })}
                  aria-label="Başlangıç"
                />
                <input
                  type="time"
                  className={FIELD_CLASS}
                  value={form.end}
                  onChange={(event) => set({ end: event.target.value })}
                  aria-label="Bitiş"
                />
              </>
            )}
          </div>
          <div className="event-editor-switch">
            <Switch checked={form.allDay} onChange={(allDay) => set({ allDay })} label="Tüm gün" />
            <span aria-hidden="true">Tüm gün</span>
          </div>
          <input
            className={FIELD_CLASS}
            value={form.location}
            onChange={(event) => set({ location: event.target.value })}
            placeholder="Yer — örn. Ankara Adliyesi, 3. kat"
            aria-label="Yer"
          />
          <textarea
            className={`${FIELD_CLASS} event-editor-note`}
            rows={3}
            value={form.description}
            onChange={(event) => set({ description: event.target.value })}
            placeholder="Not"
            aria-label="Not"
          />
          <label className="event-editor-reminder">
            <span>Hatırlatma</span>
            <select
              className={FIELD_CLASS}
              value={form.reminder === null ? "" : String(form.reminder)}
              onChange={(event) =>
                set({ reminder: event.target.value === "" ? null : Number(event.target.value) })
              }
            >
              {reminderChoices.map((choice) => (
                <option key={choice.label} value={choice.minutes === null ? "" : String(choice.minutes)}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          {found.length > 0 ? (
            <p className="event-editor-warning" role="status">
              <ShieldAlertIcon size={14} />
              <span>
                Takvim Mirvak hesabınızda maskelenmeden tutulur. Şu kişisel veriler görünüyor:{" "}
                {found.join(", ")}. Yerine dosya/esas numarası yazmanız önerilir.
              </span>
            </p>
          ) : (
            <p className="event-editor-hint">
              Takvim Mirvak hesabınızda tutulur ve web ile mobil uygulamayla eşitlenir.
            </p>
          )}
          {error && (
            <p className="remote-error" role="alert">
              {error}
            </p>
          )}
        </div>
        <footer className="event-editor-footer">
          {form.id !== null && (
            <Button variant="danger" disabled={busy} onClick={onDelete}>
              <TrashIcon size={14} />
              Sil
            </Button>
          )}
          <span className="event-editor-spacer" />
          <Button onClick={onClose}>Vazgeç</Button>
          <Button variant="primary" type="submit" disabled={busy || form.title.trim() === ""}>
            Kaydet
          </Button>
        </footer>
      </form>
    </ModalFrame>
  );
}

/**
 * The personal data the cloud would keep in the title and note: checked 300 ms after the last
 * change; a check of a form that changed since it started, or that failed, changes nothing.
 */
function usePersonalDataCheck(form: EventForm): string[] {
  const [found, setFound] = useState<string[]>([]);
  const turn = useRef(0);
  useEffect(() => {
    const mine = ++turn.current;
    const text = `${form.title}\n${form.description}`.trim();
    const timer = setTimeout(() => {
      if (text === "") {
        setFound([]);
        return;
      }
      core.maskingPreview({ conversationId: null, text }).then(
        (result) => {
          if (turn.current === mine) setFound(foundValues(result));
        },
        () => undefined,
      );
    }, CHECK_AFTER_MS);
    return () => {
      clearTimeout(timer);
      turn.current += 1;
    };
  }, [form]);
  return found;
}
